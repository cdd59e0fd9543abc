#include "conversion/CompactCells.h"

#include "conversion/TextTables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quadrino {

namespace {

constexpr std::string_view cellOpening = "<td";
constexpr std::string_view colspanAttribute = " colspan=";
constexpr std::string_view rowspanAttribute = " rowspan=";
constexpr std::string_view bgcolorAttribute = " bgcolor=";
// "<td colspan=1000 rowspan=65534 bgcolor=RRGGBB>": the longest cell, which covers at least one
// pixel of the row it starts in.
constexpr std::size_t longestCell = 46;
constexpr std::size_t storeSlack = 16;

// A colour as the bgcolor attribute reads it, in as few characters as say the same colour. Browsers
// read bgcolor by the legacy colour rules: "#RGB" stands for RRGGBB; any other value, without "#",
// is padded with '0' to a multiple of three digits and split into three equal parts, one per
// channel. So six digits need no "#", and shorter values name colours whose low digits are 0:
// "RRGGB" (blue 0xB0), "RRGG" (blue 0), and with one digit per channel "rgb", "rg" (blue 0) and
// "r" (green and blue 0), where each channel is below 16.
char* writeColor(char* out, ColorValue color) {
    const unsigned red = color & 0xFFu;
    const unsigned green = (color >> 8) & 0xFFu;
    const unsigned blue = (color >> 16) & 0xFFu;
    const auto digit = [](unsigned value) { return detail::hexAlphabet[value & 0x0Fu]; };
    if ((red | green | blue) < 16) {
        *out++ = digit(red);
        if ((green | blue) != 0) {
            *out++ = digit(green);
        }
        if (blue != 0) {
            *out++ = digit(blue);
        }
        return out;
    }
    // Each channel's two digits equal: 0xAA, 0x33 ...
    if (((color >> 4) & 0x0F0F0Fu) == (color & 0x0F0F0Fu)) {
        out[0] = '#';
        out[1] = digit(red);
        out[2] = digit(green);
        out[3] = digit(blue);
        return out + 4;
    }
    char* const end = detail::writeHexColor(out, color);
    if (blue == 0) {
        return end - 2;
    }
    return (blue & 0x0Fu) == 0 ? end - 1 : end;
}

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

} // namespace

namespace detail {

std::string compactColorText(ColorValue color) {
    char text[8];
    return std::string(text, writeColor(text, color));
}

std::string compactColumns(int width, int scale) {
    std::string columns;
    const std::string widthAttribute = " width=" + std::to_string(scale) + ">";
    // span, like colspan, counts at most 1000 columns.
    for (int left = 0; left < width; left += maxColumnSpan) {
        const int span = std::min(width - left, maxColumnSpan);
        columns += "<col";
        if (span > 1) {
            columns += " span=" + std::to_string(span);
        }
        columns += widthAttribute;
    }
    return columns;
}

} // namespace detail

CompactCells::CompactCells(const Picture& picture, ColorValue background, CellStrategy strategy)
    : m_width(picture.width())
    , m_height(picture.height())
    , m_strategy(strategy)
    , m_rows(static_cast<std::size_t>(m_height))
    , m_rowIsFlat(static_cast<std::size_t>(m_height))
    , m_coveredUntil(static_cast<std::size_t>(m_width), 0)
    , m_uncolored(background) {
    const std::size_t width = static_cast<std::size_t>(m_width);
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
    chooseDirection();
    m_roomForRow = width * longestCell + storeSlack;
}

void CompactCells::chooseDirection() {
    // Uncoloured pixels at the start and at the end of the rows. A row held once with the one
    // above counts what that one counted, and a flat uncoloured row, left out whichever way the
    // table runs, counts nothing: a flat picture is then never scanned again. Each scan stops at
    // the first coloured pixel, so a photograph costs nothing either.
    long long leading = 0;
    long long trailing = 0;
    int start = 0;
    int end = m_width;
    for (int y = 0; y < m_height; ++y) {
        const ColorValue* const row = rowAt(y);
        if (m_rowIsFlat[static_cast<std::size_t>(y)] && row[0] == m_uncolored) {
            continue;
        }
        if (y == 0 || row != rowAt(y - 1)) {
            start = 0;
            while (start < m_width && row[start] == m_uncolored) {
                ++start;
            }
            end = m_width;
            while (end > start && row[end - 1] == m_uncolored) {
                --end;
            }
        }
        leading += start;
        trailing += m_width - end;
    }
    // Only a clearly wider left side turns the table: where both sides are alike, which way the
    // rectangles are cut matters as much as the side left out, and that is not known beforehand
    // (measured on ImageMagick's logo, whose left side is half as wide again, and its wizard,
    // whose sides differ by 2 %).
    m_rightToLeft = leading > trailing + trailing / 4;
    if (!m_rightToLeft) {
        return;
    }
    for (int y = 0; y < m_height; ++y) {
        if (y == 0 || rowAt(y) != rowAt(y - 1)) {
            auto* const row = const_cast<ColorValue*>(rowAt(y));
            std::reverse(row, row + m_width);
        }
    }
}

CompactCells::Extent CompactCells::rowsFirst(int x, int y) const {
    const ColorValue color = pixel(x, y);
    const int widthLimit = std::min(m_width - x, maxColumnSpan);
    int width = 1;
    while (width < widthLimit && pixel(x + width, y) == color &&
           m_coveredUntil[static_cast<std::size_t>(x + width)] <= y) {
        ++width;
    }
    // No earlier rectangle reaches below (x, y) in these columns: one that did would cover the
    // row y as well, and these pixels are uncovered there.
    const int heightLimit = std::min(m_height - y, maxRowSpan);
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
    const int heightLimit = std::min(m_height - y, maxRowSpan);
    int height = 1;
    while (height < heightLimit && pixel(x, y + height) == color) {
        ++height;
    }
    const int widthLimit = std::min(m_width - x, maxColumnSpan);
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

int CompactCells::spanBytes(int width, int height, int y) const {
    const auto digits = [](int value) {
        int count = 1;
        for (; value >= 10; value /= 10) {
            ++count;
        }
        return count;
    };
    int bytes = static_cast<int>(cellOpening.size()) + 1;
    if (width > 1) {
        bytes += static_cast<int>(colspanAttribute.size()) + digits(width);
    }
    if (height > 1) {
        bytes += static_cast<int>(rowspanAttribute.size()) +
                 (y + height == m_height ? 1 : digits(height));
    }
    return bytes;
}

CompactCells::Extent CompactCells::fewestBytes(int x, int y) const {
    const ColorValue color = pixel(x, y);
    char text[8];
    const int colorBytes =
        color == m_uncolored
            ? 0
            : static_cast<int>(bgcolorAttribute.size() + (writeColor(text, color) - text));
    const int widthLimit = std::min(m_width - x, maxColumnSpan);
    int width = 1;
    while (width < widthLimit && pixel(x + width, y) == color &&
           m_coveredUntil[static_cast<std::size_t>(x + width)] <= y) {
        ++width;
    }
    // Pixels per byte compared as cross products: area * bestBytes > bestArea * bytes.
    Extent best{width, 1};
    long long bestArea = width;
    long long bestBytes = spanBytes(width, 1, y) + colorBytes;
    const int heightLimit = std::min(m_height - y, maxRowSpan);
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
        const long long bytes = spanBytes(width, height, y) + colorBytes;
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

char* CompactCells::writeRow(int y, char* out) {
    const ColorValue* const row = rowAt(y);
    // Cells from here on would all be uncoloured and reach the right edge.
    int end = m_rowIsFlat[static_cast<std::size_t>(y)] && row[0] == m_uncolored ? 0 : m_width;
    while (end > 0 && row[end - 1] == m_uncolored) {
        --end;
    }
    const ColorValue* const below = y + 1 < m_height ? rowAt(y + 1) : nullptr;
    int* const coveredUntil = m_coveredUntil.data();
    for (int x = 0; x < end;) {
        if (coveredUntil[x] > y) {
            ++x;
            continue;
        }
        const ColorValue color = row[x];
        // A pixel unlike its right and lower neighbours is a cell of its own: in a photograph
        // nearly every pixel is, so this path must stay a few compares and copies.
        const bool alone =
            (x + 1 == m_width || row[x + 1] != color) && (below == nullptr || below[x] != color);
        Extent extent{1, 1};
        if (!alone) {
            extent = extentAt(x, y);
        }
        if (extent.width == 1 && extent.height == 1 && color != m_uncolored) {
            std::memcpy(out, "<td bgcolor=", 12);
            out = writeColor(out + 12, color);
            *out++ = '>';
            // coveredUntil[x] stays as it is: a cell of one row is never looked at from the rows
            // below, and later cells of this row lie to its right.
            ++x;
            continue;
        }
        out = writeText(out, cellOpening);
        if (extent.width > 1) {
            out = writeText(out, colspanAttribute);
            out = detail::writeDecimal(out, static_cast<std::uint32_t>(extent.width));
        }
        if (extent.height > 1) {
            out = writeText(out, rowspanAttribute);
            if (y + extent.height == m_height) {
                *out++ = '0';
            } else {
                out = detail::writeDecimal(out, static_cast<std::uint32_t>(extent.height));
            }
        }
        if (color != m_uncolored) {
            out = writeText(out, bgcolorAttribute);
            out = writeColor(out, color);
        }
        *out++ = '>';
        std::fill_n(coveredUntil + x, extent.width, y + extent.height);
        x += extent.width;
    }
    return out;
}

} // namespace quadrino
