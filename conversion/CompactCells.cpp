// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/CompactCells.h"

#include "conversion/TextTables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quadrino {

namespace {

constexpr std::string_view colspanAttribute = " colspan=";
constexpr std::string_view rowspanAttribute = " rowspan=";
constexpr std::string_view heightAttribute = " height=";
constexpr std::string_view bgcolorAttribute = " bgcolor=#";
constexpr std::string_view rowEnd = "</tr>";
constexpr std::string_view widthAttribute = " width=";
// "<td colspan=1000 height=6553400 bgcolor=#RRGGBB>" or "<td width=100000 height=6553400
// bgcolor=#RRGGBB>": the longest cell, which covers at least one pixel of the row it starts in (a
// cell with a rowspan carries no height, one with a colspan no width, a height is at most
// maxRowSpan rows of maxScale pixels and a width maxColumnSpan columns of maxScale pixels).
constexpr std::size_t longestCell = 48;
constexpr std::size_t storeSlack = 16;

char* writeText(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// The colour with the most horizontal runs, each run being close to one cell. Counting every
// colour of a photograph in a map costs more than the whole conversion, so the count keeps a few
// candidates the way the Misra-Gries frequent-items summary does: any colour that makes up more
// than a sixteenth of the runs is sure to survive, and for pictures without such a colour the
// choice hardly matters.
class FrequentColor {
public:
    void add(ColorValue color) {
        // In a photograph nearly every run misses every slot once all are taken, so the search
        // for a free slot is skipped while none is free and the counts drop in one plain loop;
        // the search for the colour stays first, where its misses are well predicted.
        for (std::size_t i = 0; i < slotCount; ++i) {
            if (m_colors[i] == color && m_counts[i] != 0) {
                ++m_counts[i];
                return;
            }
        }
        if (m_used < slotCount) {
            for (std::size_t i = 0; i < slotCount; ++i) {
                if (m_counts[i] == 0) {
                    m_colors[i] = color;
                    m_counts[i] = 1;
                    ++m_used;
                    return;
                }
            }
        }
        std::size_t emptied = 0;
        for (std::size_t i = 0; i < slotCount; ++i) {
            --m_counts[i];
            emptied += m_counts[i] == 0 ? 1 : 0;
        }
        m_used -= emptied;
    }

    // The candidate with the highest count; the first colour added when none survived.
    ColorValue best(ColorValue fallback) const {
        const auto it = std::max_element(m_counts.begin(), m_counts.end());
        return *it == 0 ? fallback : m_colors[static_cast<std::size_t>(it - m_counts.begin())];
    }

private:
    static constexpr std::size_t slotCount = 15;
    std::array<ColorValue, slotCount> m_colors{};
    std::array<std::uint32_t, slotCount> m_counts{};
    // Slots whose count is not 0.
    std::size_t m_used = 0;
};

// Whether any of the values equals color. Written as a count and a difference so that GCC turns
// both loops into vector compares: std::find, an early exit or a bool accumulator keeps them one
// compare at a time, and on a flat picture these scans were most of the conversion's time.
bool contains(const ColorValue* values, int count, ColorValue color) {
    unsigned matches = 0;
    for (int i = 0; i < count; ++i) {
        matches += values[i] == color ? 1u : 0u;
    }
    return matches != 0;
}

bool allEqual(const ColorValue* values, int count, ColorValue color) {
    ColorValue difference = 0;
    for (int i = 0; i < count; ++i) {
        difference |= values[i] ^ color;
    }
    return difference == 0;
}

// Whether each of the first count pixels differs from its right neighbour (the last pixel of
// the row has none) and from the pixel below (none in the last row). Accumulated without an
// early exit so that GCC makes vector compares of it.
bool allAlone(const ColorValue* row, const ColorValue* below, int count, int width) {
    const int paired = std::min(count, width - 1);
    unsigned equal = 0;
    for (int x = 0; x < paired; ++x) {
        equal |= row[x] == row[x + 1] ? 1u : 0u;
    }
    if (below != nullptr) {
        for (int x = 0; x < count; ++x) {
            equal |= row[x] == below[x] ? 1u : 0u;
        }
    }
    return equal == 0;
}

} // namespace

namespace detail {

std::string compactColorText(ColorValue color) {
    char text[8] = {'#'};
    return std::string(text, writeHexColor(text + 1, color));
}

} // namespace detail

CompactCells::CompactCells(const Picture& picture, ColorValue background, int scale,
                           CellStrategy strategy)
    : m_width(picture.width())
    , m_height(picture.height())
    , m_scale(scale)
    , m_strategy(strategy)
    , m_uncolored(background) {
    readPicture(picture, background);
    layOut();
    numberColumnsAndRows();
    chooseColumnWidthCells();
    m_roomForRow =
        static_cast<std::size_t>(m_width) * longestCell + longestCell + rowEnd.size() + storeSlack;
}

void CompactCells::readPicture(const Picture& picture, ColorValue background) {
    const std::size_t width = static_cast<std::size_t>(m_width);
    m_rows.resize(static_cast<std::size_t>(m_height));
    m_rowIsFlat.resize(static_cast<std::size_t>(m_height));
    // Room for every row; the mapping is only touched, and so only held, as far as rows are kept.
    m_pixels.resize(width * static_cast<std::size_t>(m_height) * sizeof(ColorValue));
    // The table's colour is counted on a few hundred rows spread over the picture: a colour that
    // covers much of the picture shows in them, and a photograph's millions of runs cost nothing.
    const int countEvery = std::max(1, m_height / 256);
    FrequentColor counter;
    bool backgroundFound = false;
    auto* next = reinterpret_cast<ColorValue*>(m_pixels.data());
    const ColorValue* previous = nullptr;
    for (int y = 0; y < m_height; ++y) {
        const auto row = static_cast<std::size_t>(y);
        picture.readRow(y, next);
        // A row equal to the one above shares its pixels: a flat picture or band then holds one
        // row, and its next rows are read into the same cache-warm place instead of fresh pages.
        if (previous != nullptr && std::memcmp(next, previous, width * sizeof(ColorValue)) == 0) {
            m_rows[row] = previous;
            m_rowIsFlat[row] = m_rowIsFlat[row - 1];
        } else {
            m_rows[row] = next;
            previous = next;
            next += width;
            backgroundFound = backgroundFound || contains(previous, m_width, background);
            m_rowIsFlat[row] = allEqual(previous, m_width, previous[0]);
        }
        if (!backgroundFound && y % countEvery == 0) {
            const ColorValue* const pixels = m_rows[row];
            if (m_rowIsFlat[row]) {
                counter.add(pixels[0]);
                continue;
            }
            for (int x = 0; x < m_width;) {
                const ColorValue color = pixels[x];
                counter.add(color);
                while (x < m_width && pixels[x] == color) {
                    ++x;
                }
            }
        }
    }
    if (!backgroundFound) {
        m_uncolored = counter.best(rowAt(0)[0]);
        m_tableHasColor = true;
    }
}

void CompactCells::layOut() {
    const auto width = static_cast<std::size_t>(m_width);
    const auto height = static_cast<std::size_t>(m_height);
    m_rowEnd.resize(height);
    m_coveredUntil.assign(width, 0);
    m_columnEdge.assign(width + 1, 0);
    m_rowEdge.assign(height + 1, 0);
    m_hasSinglePixelCell.assign(height, 0);
    m_columnHasSinglePixelCell.assign(width, 0);
    m_blockStart.resize(height + 1);
    // The table keeps the picture's size whatever is left out at its ends.
    m_columnEdge[0] = m_columnEdge[width] = 1;
    m_rowEdge[0] = m_rowEdge[height] = 1;
    // How the number of pixels that cells cover changes from the row above, row by row.
    std::vector<int> coverageChange(height + 1, 0);
    // The same for blocks alone, and the pixels of the row that blocks from above cover.
    std::vector<int> blockCoverageChange(height + 1, 0);
    int blockCoverage = 0;
    m_rowIsSinglePixels.assign(height, 0);
    char* const columnEdge = m_columnEdge.data();
    char* const columnHasSinglePixelCell = m_columnHasSinglePixelCell.data();
    int* const coveredUntil = m_coveredUntil.data();
    for (int y = 0; y < m_height; ++y) {
        const auto row = static_cast<std::size_t>(y);
        m_blockStart[row] = m_blocks.size();
        const ColorValue* const pixels = rowAt(y);
        int end = m_width;
        if (y > 0 && pixels == rowAt(y - 1)) {
            end = m_rowEnd[row - 1];
        } else {
            end = m_rowIsFlat[row] && pixels[0] == m_uncolored ? 0 : m_width;
            while (end > 0 && pixels[end - 1] == m_uncolored) {
                --end;
            }
        }
        m_rowEnd[row] = end;
        const ColorValue* const below = y + 1 < m_height ? rowAt(y + 1) : nullptr;
        int singlePixelCells = 0;
        // Most rows of a photograph are single pixels from end to end with nothing reaching
        // into them from above: found by one pass of vector compares, they are marked at once.
        blockCoverage += blockCoverageChange[row];
        if (blockCoverage == 0 && end > 0 && allAlone(pixels, below, end, m_width)) {
            std::fill_n(columnEdge, end + 1, char{1});
            std::fill_n(columnHasSinglePixelCell, end, char{1});
            m_rowIsSinglePixels[row] = 1;
            singlePixelCells = end;
        }
        for (int x = singlePixelCells; x < end;) {
            if (coveredUntil[x] > y) {
                ++x;
                continue;
            }
            const ColorValue color = pixels[x];
            // A pixel unlike its right and lower neighbours is a cell of its own: in a photograph
            // nearly every pixel is, so this path must stay a few compares and stores.
            const bool alone = (x + 1 == m_width || pixels[x + 1] != color) &&
                               (below == nullptr || below[x] != color);
            const Extent extent = alone ? Extent{1, 1} : extentAt(x, y);
            if (extent.width == 1 && extent.height == 1) {
                // coveredUntil[x] stays as it is: it is already at most y, so the row below
                // finds the column free, as it is.
                columnEdge[x] = 1;
                columnEdge[x + 1] = 1;
                columnHasSinglePixelCell[x] = 1;
                ++singlePixelCells;
                ++x;
                continue;
            }
            m_blocks.push_back({x, extent.width, extent.height});
            columnEdge[x] = 1;
            columnEdge[x + extent.width] = 1;
            m_rowEdge[row] = 1;
            m_rowEdge[row + static_cast<std::size_t>(extent.height)] = 1;
            coverageChange[row] += extent.width;
            coverageChange[row + static_cast<std::size_t>(extent.height)] -= extent.width;
            blockCoverageChange[row + static_cast<std::size_t>(extent.height)] -= extent.width;
            blockCoverage += extent.width;
            std::fill_n(coveredUntil + x, extent.width, y + extent.height);
            x += extent.width;
        }
        if (singlePixelCells != 0) {
            m_hasSinglePixelCell[row] = 1;
            m_rowEdge[row] = 1;
            m_rowEdge[row + 1] = 1;
            coverageChange[row] += singlePixelCells;
            coverageChange[row + 1] -= singlePixelCells;
        }
    }
    m_blockStart[height] = m_blocks.size();
    giveEveryRowItsHeight(coverageChange);
    chooseLastColumnCell();
    // The writer places the cells again from the start.
    m_coveredUntil.assign(width, 0);
}

// WebKit ignores a <col> past the last column that some cell occupies and shares the table's
// width out among the columns that have cells, stretching them. Only the last table column can
// lack a cell: every column left of the widest row's end holds that row's cells. When every row
// ends in left-out uncoloured pixels, one empty cell goes into that column, in the first table row
// whose cells reach it; if that row needs an empty cell for its height anyway, this is the one.
void CompactCells::chooseLastColumnCell() {
    const int widest = *std::max_element(m_rowEnd.begin(), m_rowEnd.end());
    m_lastColumnCellRow = -1;
    m_lastColumn = widest;
    // A table whose every row is left out has one column, which the rows' height cells occupy.
    if (widest == m_width || widest == 0) {
        return;
    }
    for (int y = 0; y < m_height; ++y) {
        if (m_rowEdge[static_cast<std::size_t>(y)] != 0 &&
            m_rowEnd[static_cast<std::size_t>(y)] == widest) {
            m_lastColumnCellRow = y;
            return;
        }
    }
}

int CompactCells::nextRowEdge(int y) const {
    int next = y + 1;
    while (m_rowEdge[static_cast<std::size_t>(next)] == 0) {
        ++next;
    }
    return next;
}

// Every table row gets a cell that spans it alone, to carry its height; the checks are per table
// row, so a photograph, whose rows all hold single-pixel cells, costs one look per row.
void CompactCells::giveEveryRowItsHeight(const std::vector<int>& coverageChange) {
    m_needsHeightCell.assign(static_cast<std::size_t>(m_height), 0);
    int covered = 0;
    for (int y = 0; y < m_height; ++y) {
        const auto row = static_cast<std::size_t>(y);
        covered += coverageChange[row];
        if (m_rowEdge[row] == 0 || m_hasSinglePixelCell[row] != 0) {
            continue;
        }
        const int bottom = nextRowEdge(y);
        const auto first = m_blocks.begin() + static_cast<std::ptrdiff_t>(m_blockStart[row]);
        const auto last = m_blocks.begin() + static_cast<std::ptrdiff_t>(m_blockStart[row + 1]);
        CutPart* const cutPart =
            !m_cutParts.empty() && m_cutParts.back().y == y ? &m_cutParts.back() : nullptr;
        const auto endsAtBottom = [y, bottom](const Block& block) {
            return y + block.height == bottom;
        };
        if (std::any_of(first, last, endsAtBottom) ||
            (cutPart != nullptr && endsAtBottom(cutPart->block))) {
            continue;
        }
        // Some pixels of the row are left out: an empty cell there costs less than a cut.
        if (covered < m_width) {
            m_needsHeightCell[row] = 1;
            continue;
        }
        // Every pixel of the row is covered, and a row that begins no cell of its own has a
        // left-out tail where a cell above ends, so some tall cell begins here: the leftmost
        // is cut at the row's bottom, and its lower part begins the next row.
        Block* target = first != last ? &*first : nullptr;
        if (cutPart != nullptr && (target == nullptr || cutPart->block.x < target->x)) {
            target = &cutPart->block;
        }
        if (target == nullptr) {
            m_needsHeightCell[row] = 1;
            continue;
        }
        const int upper = bottom - y;
        const Block lower{target->x, target->width, target->height - upper};
        target->height = upper;
        m_cutParts.push_back({bottom, lower});
    }
}

void CompactCells::numberColumnsAndRows() {
    m_columnIndex.assign(static_cast<std::size_t>(m_width) + 1, 0);
    for (std::size_t x = 1; x < m_columnIndex.size(); ++x) {
        m_columnIndex[x] = m_columnIndex[x - 1] + m_columnEdge[x];
    }
    m_rowIndex.assign(static_cast<std::size_t>(m_height) + 1, 0);
    for (std::size_t y = 1; y < m_rowIndex.size(); ++y) {
        m_rowIndex[y] = m_rowIndex[y - 1] + m_rowEdge[y];
    }
}

void CompactCells::chooseColumnWidthCells() {
    // Which table columns, by the picture column where each begins, some cell spans alone.
    std::vector<char> spannedAlone(static_cast<std::size_t>(m_width), 0);
    for (std::size_t x = 0; x < spannedAlone.size(); ++x) {
        spannedAlone[x] = m_columnHasSinglePixelCell[x];
    }
    const auto markBlock = [&](const Block& block) {
        if (columnIndex(block.x + block.width) - columnIndex(block.x) == 1) {
            spannedAlone[static_cast<std::size_t>(block.x)] = 1;
        }
    };
    std::for_each(m_blocks.begin(), m_blocks.end(), markBlock);
    if (m_lastColumnCellRow >= 0) {
        spannedAlone[static_cast<std::size_t>(m_lastColumn)] = 1;
    }
    for (const CutPart& part : m_cutParts) {
        markBlock(part.block);
    }
    m_widthPending.assign(static_cast<std::size_t>(m_width), 0);
    m_colElementsEnd = 0;
    for (int x = 0; x < m_width; ++x) {
        if (m_columnEdge[static_cast<std::size_t>(x)] == 0) {
            continue;
        }
        m_widthPending[static_cast<std::size_t>(x)] = 1;
        if (spannedAlone[static_cast<std::size_t>(x)] == 0) {
            m_colElementsEnd = x + 1;
        }
    }
    std::fill_n(m_widthPending.begin(), m_colElementsEnd, 0);
    m_pendingWidths = static_cast<int>(std::count(m_widthPending.begin(), m_widthPending.end(), 1));
}

std::string CompactCells::columns() const {
    std::string text;
    int left = 0;
    for (int x = 1; x <= m_width && left < m_colElementsEnd; ++x) {
        if (m_columnEdge[static_cast<std::size_t>(x)] != 0) {
            text += "<col width=";
            text += std::to_string(static_cast<long long>(x - left) * m_scale);
            text += '>';
            left = x;
        }
    }
    return text;
}

char* CompactCells::writeWidth(int x, int width, char* out) {
    m_widthPending[static_cast<std::size_t>(x)] = 0;
    --m_pendingWidths;
    out = writeText(out, widthAttribute);
    return detail::writeDecimal(out, static_cast<std::uint32_t>(width * m_scale));
}

CompactCells::Extent CompactCells::rowsFirst(int x, int y) const {
    const ColorValue color = pixel(x, y);
    const int widthLimit = std::min(m_width - x, detail::maxColumnSpan);
    int width = 1;
    while (width < widthLimit && pixel(x + width, y) == color &&
           m_coveredUntil[static_cast<std::size_t>(x + width)] <= y) {
        ++width;
    }
    // No earlier rectangle reaches below (x, y) in these columns: one that did would cover the
    // row y as well, and these pixels are uncovered there.
    const int heightLimit = std::min(m_height - y, detail::maxRowSpan);
    int height = 1;
    for (; height < heightLimit; ++height) {
        // A row held once with the one above it repeats the run as that one did.
        if (rowAt(y + height) == rowAt(y + height - 1)) {
            continue;
        }
        const ColorValue* const below = rowAt(y + height) + x;
        if (std::find_if(below, below + width, [color](ColorValue c) { return c != color; }) !=
            below + width) {
            break;
        }
    }
    return {width, height};
}

CompactCells::Extent CompactCells::columnsFirst(int x, int y) const {
    const ColorValue color = pixel(x, y);
    const int heightLimit = std::min(m_height - y, detail::maxRowSpan);
    int height = 1;
    while (height < heightLimit && pixel(x, y + height) == color) {
        ++height;
    }
    const int widthLimit = std::min(m_width - x, detail::maxColumnSpan);
    int width = 1;
    for (; width < widthLimit; ++width) {
        const int column = x + width;
        if (m_coveredUntil[static_cast<std::size_t>(column)] > y) {
            break;
        }
        int row = 0;
        while (row < height && pixel(column, y + row) == color) {
            ++row;
        }
        if (row < height) {
            break;
        }
    }
    return {width, height};
}

namespace {

int digitCount(int value) {
    int count = 1;
    for (; value >= 10; value /= 10) {
        ++count;
    }
    return count;
}

// The bytes of the markup of a cell of that size in picture pixels, its colour aside. The spans
// it gets in the table may be smaller where columns or rows fold, which is not known yet.
int spanBytes(int width, int height) {
    int bytes = 4; // "<td" and ">"
    if (width > 1) {
        bytes += static_cast<int>(colspanAttribute.size()) + digitCount(width);
    }
    if (height > 1) {
        bytes += static_cast<int>(rowspanAttribute.size()) + digitCount(height);
    }
    return bytes;
}

} // namespace

CompactCells::Extent CompactCells::fewestBytes(int x, int y) const {
    const ColorValue color = pixel(x, y);
    const int colorBytes = color == m_uncolored ? 0 : static_cast<int>(bgcolorAttribute.size()) + 6;
    const int widthLimit = std::min(m_width - x, detail::maxColumnSpan);
    int width = 1;
    while (width < widthLimit && pixel(x + width, y) == color &&
           m_coveredUntil[static_cast<std::size_t>(x + width)] <= y) {
        ++width;
    }
    // Pixels per byte compared as cross products: area * bestBytes > bestArea * bytes.
    Extent best{width, 1};
    long long bestArea = width;
    long long bestBytes = spanBytes(width, 1) + colorBytes;
    const int heightLimit = std::min(m_height - y, detail::maxRowSpan);
    for (int height = 2; height <= heightLimit; ++height) {
        const ColorValue* const row = rowAt(y + height - 1);
        // A row held once with the one above it repeats the run as that one did.
        if (row != rowAt(y + height - 2)) {
            int run = 0;
            while (run < width && row[x + run] == color) {
                ++run;
            }
            if (run == 0) {
                break;
            }
            width = run;
        }
        const long long area = static_cast<long long>(width) * height;
        const long long bytes = spanBytes(width, height) + colorBytes;
        if (area * bestBytes > bestArea * bytes) {
            best = {width, height};
            bestArea = area;
            bestBytes = bytes;
        }
    }
    return best;
}

CompactCells::Extent CompactCells::extentAt(int x, int y) const {
    switch (m_strategy) {
    case CellStrategy::RowsFirst:
        return rowsFirst(x, y);
    case CellStrategy::ColumnsFirst:
        return columnsFirst(x, y);
    case CellStrategy::FewestBytes:
        return fewestBytes(x, y);
    case CellStrategy::LargerOfBoth:
        break;
    }
    const Extent wide = rowsFirst(x, y);
    const Extent tall = columnsFirst(x, y);
    return static_cast<long long>(tall.width) * tall.height >
                   static_cast<long long>(wide.width) * wide.height
               ? tall
               : wide;
}

CompactCells::RowHeight::RowHeight(int pixels, int scale)
    : m_length(static_cast<std::size_t>(
          detail::writeDecimal(writeText(m_text, heightAttribute),
                               static_cast<std::uint32_t>(static_cast<long long>(pixels) * scale)) -
          m_text)) {}

char* CompactCells::RowHeight::writeOnce(char* out) {
    if (m_written) {
        return out;
    }
    m_written = true;
    std::memcpy(out, m_text, m_length);
    return out + m_length;
}

char* CompactCells::writeColorAndClose(ColorValue color, char* out) const {
    if (color != m_uncolored) {
        out = writeText(out, bgcolorAttribute);
        out = detail::writeHexColor(out, color);
    }
    *out++ = '>';
    return out;
}

char* CompactCells::writeBlock(const Block& block, int y, RowHeight& height, char* out) {
    const int colspan = columnIndex(block.x + block.width) - columnIndex(block.x);
    const int rowspan = m_rowIndex[static_cast<std::size_t>(y + block.height)] -
                        m_rowIndex[static_cast<std::size_t>(y)];
    const ColorValue color = pixel(block.x, y);
    *out++ = '<';
    *out++ = 't';
    *out++ = 'd';
    if (colspan > 1) {
        out = writeText(out, colspanAttribute);
        out = detail::writeDecimal(out, static_cast<std::uint32_t>(colspan));
    } else if (m_widthPending[static_cast<std::size_t>(block.x)] != 0) {
        out = writeWidth(block.x, block.width, out);
    }
    if (rowspan > 1) {
        out = writeText(out, rowspanAttribute);
        out = detail::writeDecimal(out, static_cast<std::uint32_t>(rowspan));
    } else {
        out = height.writeOnce(out);
    }
    out = writeColorAndClose(color, out);
    std::fill_n(m_coveredUntil.data() + block.x, block.width, y + block.height);
    return out;
}

char* CompactCells::writeSinglePixels(const ColorValue* pixels, int end, RowHeight& height,
                                      char* out) const {
    // The first cell carries the row's height.
    out = height.writeOnce(writeText(out, "<td"));
    out = writeColorAndClose(pixels[0], out);
    // The rest are written from a fixed text, the colour put in its place: nearly all the output
    // of a photograph comes through here.
    constexpr char coloredCell[] = "<td bgcolor=#000000>";
    constexpr std::size_t coloredCellLength = sizeof coloredCell - 1;
    constexpr std::size_t colorOffset = 13;
    for (int x = 1; x < end; ++x) {
        const ColorValue color = pixels[x];
        if (color == m_uncolored) {
            out = writeText(out, "<td>");
            continue;
        }
        std::memcpy(out, coloredCell, coloredCellLength);
        detail::writeHexColor(out + colorOffset, color);
        out += coloredCellLength;
    }
    return out;
}

char* CompactCells::writeRow(int y, char* out) {
    const auto row = static_cast<std::size_t>(y);
    const ColorValue* const pixels = rowAt(y);
    RowHeight height(nextRowEdge(y) - y, m_scale);
    const Block* block = m_blocks.data() + m_blockStart[row];
    const Block* const lastBlock = m_blocks.data() + m_blockStart[row + 1];
    const Block* cutPart = nullptr;
    if (m_nextCutPart < m_cutParts.size() && m_cutParts[m_nextCutPart].y == y) {
        cutPart = &m_cutParts[m_nextCutPart++].block;
    }
    const int* const coveredUntil = m_coveredUntil.data();
    const char* const widthPending = m_widthPending.data();
    const int end = m_rowEnd[row];
    if (m_rowIsSinglePixels[row] != 0 && m_pendingWidths == 0) {
        return writeRowEnd(y, writeSinglePixels(pixels, end, height, out), height);
    }
    for (int x = 0; x < end;) {
        if (coveredUntil[x] > y) {
            ++x;
            continue;
        }
        if (block != lastBlock && block->x == x) {
            out = writeBlock(*block, y, height, out);
            x += block->width;
            ++block;
            continue;
        }
        if (cutPart != nullptr && cutPart->x == x) {
            out = writeBlock(*cutPart, y, height, out);
            x += cutPart->width;
            cutPart = nullptr;
            continue;
        }
        // A single pixel: its column and row are its own, so it spans one of each.
        const ColorValue color = pixels[x];
        *out++ = '<';
        *out++ = 't';
        *out++ = 'd';
        if (widthPending[x] != 0) {
            out = writeWidth(x, 1, out);
        }
        out = writeColorAndClose(color, height.writeOnce(out));
        ++x;
    }
    if (cutPart != nullptr) {
        // The lower part of a cut cell can begin inside the row's left-out tail. Empty cells of
        // one row fill the free columns before it, so that it lands in its own column; they show
        // what the tail shows.
        for (int x = end; x < cutPart->x;) {
            if (coveredUntil[x] > y) {
                ++x;
                continue;
            }
            int next = x + 1;
            while (next < cutPart->x && coveredUntil[next] <= y &&
                   columnIndex(next) - columnIndex(x) < detail::maxColumnSpan) {
                ++next;
            }
            out = writeText(out, "<td");
            if (columnIndex(next) - columnIndex(x) > 1) {
                out = writeText(out, colspanAttribute);
                out = detail::writeDecimal(
                    out, static_cast<std::uint32_t>(columnIndex(next) - columnIndex(x)));
            }
            out = height.writeOnce(out);
            *out++ = '>';
            x = next;
        }
        out = writeBlock(*cutPart, y, height, out);
    }
    return writeRowEnd(y, out, height);
}

char* CompactCells::writeRowEnd(int y, char* out, RowHeight& height) {
    if (y == m_lastColumnCellRow) {
        out = writeText(out, "<td");
        if (m_widthPending[static_cast<std::size_t>(m_lastColumn)] != 0) {
            out = writeWidth(m_lastColumn, m_width - m_lastColumn, out);
        }
        out = height.writeOnce(out);
        *out++ = '>';
    } else if (m_needsHeightCell[static_cast<std::size_t>(y)] != 0 && !height.written()) {
        out = height.writeOnce(writeText(out, "<td"));
        *out++ = '>';
    }
    return writeText(out, rowEnd);
}

} // namespace quadrino
