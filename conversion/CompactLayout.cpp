// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/CompactLayout.h"

#include <algorithm>
#include <utility>

namespace quadrino {

namespace {

using Block = CompactLayout::Block;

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

// The working state of one layout, dropped once the layout is made.
class LayoutBuilder {
public:
    LayoutBuilder(CompactRows rows, int scale, CellChooser choose)
        : m_layout{.rows = std::move(rows), .scale = scale}
        , m_choose(choose) {}

    CompactLayout build() {
        placeCells();
        giveEveryRowItsHeight();
        giveTheLastColumnACell();
        numberColumnsAndRows();
        placeColumnWidths();
        return std::move(m_layout);
    }

private:
    void placeCells();
    int rowEnd(int y) const;
    void giveEveryRowItsHeight();
    void giveTheLastColumnACell();
    void numberColumnsAndRows();
    void placeColumnWidths();

    CompactLayout m_layout;
    CellChooser m_choose;
    // How the number of pixels that cells cover changes from the row above, row by row.
    std::vector<int> m_coverageChange;
    // Rows that begin a single-pixel cell, and columns that hold one.
    std::vector<char> m_hasSinglePixelCell;
    std::vector<char> m_columnHasSinglePixelCell;
};

int LayoutBuilder::rowEnd(int y) const {
    const CompactRows& rows = m_layout.rows;
    const ColorValue* const pixels = rows.row(y);
    if (y > 0 && pixels == rows.row(y - 1)) {
        return m_layout.rowEnd[static_cast<std::size_t>(y) - 1];
    }
    int end = rows.rowIsFlat(y) && pixels[0] == rows.uncolored() ? 0 : rows.width();
    while (end > 0 && pixels[end - 1] == rows.uncolored()) {
        --end;
    }
    return end;
}

void LayoutBuilder::placeCells() {
    CompactLayout& layout = m_layout;
    const CompactRows& rows = layout.rows;
    const int width = rows.width();
    const int pictureHeight = rows.height();
    const auto columns = static_cast<std::size_t>(width);
    const auto height = static_cast<std::size_t>(pictureHeight);
    layout.rowEnd.resize(height);
    layout.columnEdge.assign(columns + 1, 0);
    layout.rowEdge.assign(height + 1, 0);
    layout.blockStart.resize(height + 1);
    layout.rowIsSinglePixels.assign(height, 0);
    m_hasSinglePixelCell.assign(height, 0);
    m_columnHasSinglePixelCell.assign(columns, 0);
    m_coverageChange.assign(height + 1, 0);
    // The table keeps the picture's size whatever is left out at its ends.
    layout.columnEdge[0] = layout.columnEdge[columns] = 1;
    layout.rowEdge[0] = layout.rowEdge[height] = 1;
    // For each column, the first row below the rectangles placed so far in it.
    std::vector<int> coveredUntilStore(columns, 0);
    int* const coveredUntil = coveredUntilStore.data();
    // The width of the block last placed with its left edge in each column. The scan of a row
    // meets a covered pixel only at the left edge of the block that covers it (it arrives there
    // from a free pixel or from the right edge of another block), so it steps over the block at
    // once: a tall block costs a step per row, not one per pixel.
    std::vector<int> placedWidthStore(columns, 0);
    int* const placedWidth = placedWidthStore.data();
    const CellPlacement placement(rows, coveredUntil);
    // How the pixels that blocks cover change from the row above, and those of the row that
    // blocks from above cover.
    std::vector<int> blockCoverageChange(height + 1, 0);
    int blockCoverage = 0;
    char* const columnEdge = layout.columnEdge.data();
    char* const columnHasSinglePixelCell = m_columnHasSinglePixelCell.data();
    for (int y = 0; y < pictureHeight; ++y) {
        const auto row = static_cast<std::size_t>(y);
        layout.blockStart[row] = layout.blocks.size();
        const ColorValue* const pixels = rows.row(y);
        const int end = rowEnd(y);
        layout.rowEnd[row] = end;
        const ColorValue* const below = y + 1 < pictureHeight ? rows.row(y + 1) : nullptr;
        int singlePixelCells = 0;
        // Most rows of a photograph are single pixels from end to end with nothing reaching
        // into them from above: found by one pass of vector compares, they are marked at once.
        blockCoverage += blockCoverageChange[row];
        if (blockCoverage == 0 && end > 0 && allAlone(pixels, below, end, width)) {
            std::fill_n(columnEdge, end + 1, char{1});
            std::fill_n(columnHasSinglePixelCell, end, char{1});
            layout.rowIsSinglePixels[row] = 1;
            singlePixelCells = end;
        }
        for (int x = singlePixelCells; x < end;) {
            if (coveredUntil[x] > y) {
                x += placedWidth[x];
                continue;
            }
            const ColorValue color = pixels[x];
            // A pixel unlike its right and lower neighbours is a cell of its own: in a photograph
            // nearly every pixel is, so this path must stay a few compares and stores.
            const bool alone = (x + 1 == width || pixels[x + 1] != color) &&
                               (below == nullptr || below[x] != color);
            const Extent extent = alone ? Extent{1, 1} : m_choose(placement, x, y);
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
            const auto bottom = row + static_cast<std::size_t>(extent.height);
            layout.blocks.push_back({x, extent.width, extent.height, color});
            columnEdge[x] = 1;
            columnEdge[x + extent.width] = 1;
            layout.rowEdge[row] = 1;
            layout.rowEdge[bottom] = 1;
            m_coverageChange[row] += extent.width;
            m_coverageChange[bottom] -= extent.width;
            blockCoverageChange[bottom] -= extent.width;
            blockCoverage += extent.width;
            std::fill_n(coveredUntil + x, extent.width, y + extent.height);
            placedWidth[x] = extent.width;
            x += extent.width;
        }
        if (singlePixelCells != 0) {
            m_hasSinglePixelCell[row] = 1;
            layout.rowEdge[row] = 1;
            layout.rowEdge[row + 1] = 1;
            m_coverageChange[row] += singlePixelCells;
            m_coverageChange[row + 1] -= singlePixelCells;
        }
    }
    layout.blockStart[height] = layout.blocks.size();
}

// Every table row gets a cell that spans it alone, to carry its height; the checks are per table
// row, so a photograph, whose rows all hold single-pixel cells, costs one look per row.
void LayoutBuilder::giveEveryRowItsHeight() {
    CompactLayout& layout = m_layout;
    const int height = layout.height();
    layout.needsHeightCell.assign(static_cast<std::size_t>(height), 0);
    int covered = 0;
    for (int y = 0; y < height; ++y) {
        const auto row = static_cast<std::size_t>(y);
        covered += m_coverageChange[row];
        if (layout.rowEdge[row] == 0 || m_hasSinglePixelCell[row] != 0) {
            continue;
        }
        const int bottom = layout.nextRowStart(y);
        const auto first =
            layout.blocks.begin() + static_cast<std::ptrdiff_t>(layout.blockStart[row]);
        const auto last =
            layout.blocks.begin() + static_cast<std::ptrdiff_t>(layout.blockStart[row + 1]);
        CompactLayout::CutPart* const cutPart =
            !layout.cutParts.empty() && layout.cutParts.back().y == y ? &layout.cutParts.back()
                                                                      : nullptr;
        const auto endsAtBottom = [y, bottom](const Block& block) {
            return y + block.height == bottom;
        };
        if (std::any_of(first, last, endsAtBottom) ||
            (cutPart != nullptr && endsAtBottom(cutPart->block))) {
            continue;
        }
        // Some pixels of the row are left out: an empty cell there costs less than a cut.
        if (covered < layout.width()) {
            layout.needsHeightCell[row] = 1;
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
            layout.needsHeightCell[row] = 1;
            continue;
        }
        const int upper = bottom - y;
        const Block lower{target->x, target->width, target->height - upper, target->color};
        target->height = upper;
        layout.cutParts.push_back({bottom, lower});
    }
}

// WebKit ignores a <col> past the last column that some cell occupies and shares the table's
// width out among the columns that have cells, stretching them. Only the last table column can
// lack a cell: every column left of the widest row's end holds that row's cells. When every row
// ends in left-out uncoloured pixels, one empty cell goes into that column, in the first table row
// whose cells reach it; if that row needs an empty cell for its height anyway, this is the one.
void LayoutBuilder::giveTheLastColumnACell() {
    CompactLayout& layout = m_layout;
    const int widest = *std::max_element(layout.rowEnd.begin(), layout.rowEnd.end());
    layout.lastColumn = widest;
    // A table whose every row is left out has one column, which the rows' height cells occupy.
    if (widest == layout.width() || widest == 0) {
        return;
    }
    for (int y = 0; y < layout.height(); ++y) {
        if (layout.startsRow(y) && layout.rowEnd[static_cast<std::size_t>(y)] == widest) {
            layout.lastColumnCellRow = y;
            return;
        }
    }
}

void LayoutBuilder::numberColumnsAndRows() {
    CompactLayout& layout = m_layout;
    layout.columnIndex.assign(static_cast<std::size_t>(layout.width()) + 1, 0);
    for (std::size_t x = 1; x < layout.columnIndex.size(); ++x) {
        layout.columnIndex[x] = layout.columnIndex[x - 1] + layout.columnEdge[x];
    }
    layout.rowIndex.assign(static_cast<std::size_t>(layout.height()) + 1, 0);
    for (std::size_t y = 1; y < layout.rowIndex.size(); ++y) {
        layout.rowIndex[y] = layout.rowIndex[y - 1] + layout.rowEdge[y];
    }
}

// A column's width goes on the first cell that spans it alone, which is shorter than a <col>;
// the columns that no cell spans alone get a <col>, and so does every column left of them, since
// a <col> cannot skip columns.
void LayoutBuilder::placeColumnWidths() {
    CompactLayout& layout = m_layout;
    const int width = layout.width();
    // Which table columns, by the picture column where each begins, some cell spans alone.
    std::vector<char> spannedAlone(m_columnHasSinglePixelCell);
    const auto markBlock = [&](const Block& block) {
        if (layout.column(block.x + block.width) - layout.column(block.x) == 1) {
            spannedAlone[static_cast<std::size_t>(block.x)] = 1;
        }
    };
    std::for_each(layout.blocks.begin(), layout.blocks.end(), markBlock);
    for (const CompactLayout::CutPart& part : layout.cutParts) {
        markBlock(part.block);
    }
    if (layout.lastColumnCellRow >= 0) {
        spannedAlone[static_cast<std::size_t>(layout.lastColumn)] = 1;
    }
    layout.widthOnCell.assign(static_cast<std::size_t>(width), 0);
    layout.colElementsEnd = 0;
    for (int x = 0; x < width; ++x) {
        if (layout.columnEdge[static_cast<std::size_t>(x)] == 0) {
            continue;
        }
        layout.widthOnCell[static_cast<std::size_t>(x)] = 1;
        if (spannedAlone[static_cast<std::size_t>(x)] == 0) {
            layout.colElementsEnd = x + 1;
        }
    }
    std::fill_n(layout.widthOnCell.begin(), layout.colElementsEnd, 0);
}

} // namespace

int CompactLayout::nextRowStart(int y) const {
    int next = y + 1;
    while (rowEdge[static_cast<std::size_t>(next)] == 0) {
        ++next;
    }
    return next;
}

CompactLayout layOutCompactTable(CompactRows rows, int scale, CellChooser choose) {
    return LayoutBuilder(std::move(rows), scale, choose).build();
}

} // namespace quadrino
