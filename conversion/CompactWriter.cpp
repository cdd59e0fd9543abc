// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/CompactWriter.h"

#include "conversion/CompactMarkup.h"
#include "conversion/ConversionSteps.h"
#include "conversion/TextTables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quadrino {

namespace {

using detail::bgcolorAttribute;
using detail::colspanAttribute;
using detail::heightAttribute;
using detail::rowspanAttribute;
using detail::widthAttribute;

constexpr std::string_view rowEnd = "</tr>";
// "<td colspan=1000 height=6553400 bgcolor=#RRGGBB>" or "<td width=100000 height=6553400
// bgcolor=#RRGGBB>": the longest cell, which covers at least one pixel of the row it starts in (a
// cell with a rowspan carries no height, one with a colspan no width, a height is at most
// maxRowSpan rows of maxScale pixels and a width maxColumnSpan columns of maxScale pixels).
constexpr std::size_t longestCell = 48;
constexpr std::size_t storeSlack = 16;

} // namespace

// Where the text of rows goes: into memory, or only counted, by the same code, so that a table's
// bytes can be known without its text.
class CompactWriter::TextOut {
public:
    explicit TextOut(char* at)
        : m_at(at) {}
    char* end() const { return m_at; }

    void text(std::string_view text) {
        std::memcpy(m_at, text.data(), text.size());
        m_at += text.size();
    }
    void put(char c) { *m_at++ = c; }
    void decimal(std::uint32_t value) { m_at = detail::writeDecimal(m_at, value); }
    void hexColor(ColorValue color) { m_at = detail::writeHexColor(m_at, color); }

    // One-pixel cells after the first of a run of them: "<td>", or "<td bgcolor=#RRGGBB>" written
    // from a fixed text with the colour put in its place, as nearly all the output of a
    // photograph comes through here.
    void singlePixelCells(const ColorValue* pixels, int begin, int end, ColorValue uncolored) {
        constexpr char coloredCell[] = "<td bgcolor=#000000>";
        constexpr std::size_t coloredCellLength = sizeof coloredCell - 1;
        constexpr std::size_t colorOffset = 13;
        char* out = m_at;
        for (int x = begin; x < end; ++x) {
            const ColorValue color = pixels[x];
            if (color == uncolored) {
                std::memcpy(out, "<td>", 4);
                out += 4;
                continue;
            }
            std::memcpy(out, coloredCell, coloredCellLength);
            detail::writeHexColor(out + colorOffset, color);
            out += coloredCellLength;
        }
        m_at = out;
    }

private:
    char* m_at;
};

class CompactWriter::CountOut {
public:
    std::size_t bytes() const { return m_bytes; }

    void text(std::string_view text) { m_bytes += text.size(); }
    void put(char) { ++m_bytes; }
    void decimal(std::uint32_t value) { m_bytes += detail::decimalDigitCount(value); }
    void hexColor(ColorValue) { m_bytes += 6; }

    // "<td>" and "<td bgcolor=#RRGGBB>", as TextOut writes them.
    void singlePixelCells(const ColorValue* pixels, int begin, int end, ColorValue uncolored) {
        std::size_t bytes = 0;
        for (int x = begin; x < end; ++x) {
            bytes += pixels[x] == uncolored ? 4 : 20;
        }
        m_bytes += bytes;
    }

private:
    std::size_t m_bytes = 0;
};

CompactWriter::CompactWriter(const CompactLayout& layout)
    : m_layout(layout)
    , m_uncolored(layout.rows.uncolored())
    , m_coveredUntil(static_cast<std::size_t>(layout.width()), 0)
    , m_widthPending(layout.widthOnCell)
    , m_pendingWidths(static_cast<int>(std::count(m_widthPending.begin(), m_widthPending.end(), 1)))
    // Every pixel a cell at most, and one empty cell more to close the row.
    , m_roomForRow(static_cast<std::size_t>(layout.width()) * longestCell + longestCell +
                   rowEnd.size() + storeSlack) {}

std::string CompactWriter::tableOpening() const {
    std::string opening =
        "<table width=" +
        std::to_string(static_cast<long long>(m_layout.width()) * m_layout.scale) +
        " border=0 cellpadding=0 cellspacing=0";
    if (m_layout.rows.tableHasColor()) {
        char color[8] = {'#'};
        opening += " bgcolor=";
        opening.append(color, detail::writeHexColor(color + 1, m_uncolored));
    }
    opening += '>';
    return opening;
}

std::string CompactWriter::columns() const {
    std::string text;
    int left = 0;
    for (int x = 1; x <= m_layout.width() && left < m_layout.colElementsEnd; ++x) {
        if (m_layout.columnEdge[static_cast<std::size_t>(x)] != 0) {
            text += "<col width=";
            text += std::to_string(static_cast<long long>(x - left) * m_layout.scale);
            text += '>';
            left = x;
        }
    }
    return text;
}

CompactWriter::RowHeight::RowHeight(int pixels, int scale) {
    TextOut text(m_text);
    text.text(heightAttribute);
    text.decimal(static_cast<std::uint32_t>(static_cast<long long>(pixels) * scale));
    m_length = static_cast<std::size_t>(text.end() - m_text);
}

template <class Out> Out CompactWriter::RowHeight::writeOnce(Out out) {
    if (m_written) {
        return out;
    }
    m_written = true;
    out.text(std::string_view(m_text, m_length));
    return out;
}

template <class Out> Out CompactWriter::writeWidth(int x, int width, Out out) {
    m_widthPending[static_cast<std::size_t>(x)] = 0;
    --m_pendingWidths;
    out.text(widthAttribute);
    out.decimal(static_cast<std::uint32_t>(width * m_layout.scale));
    return out;
}

template <class Out> Out CompactWriter::writeColorAndClose(ColorValue color, Out out) const {
    if (color != m_uncolored) {
        out.text(bgcolorAttribute);
        out.hexColor(color);
    }
    out.put('>');
    return out;
}

template <class Out>
Out CompactWriter::writeBlock(const Block& block, int y, RowHeight& height, Out out) {
    const int colspan = m_layout.column(block.x + block.width) - m_layout.column(block.x);
    const int rowspan = m_layout.rowIndex[static_cast<std::size_t>(y + block.height)] -
                        m_layout.rowIndex[static_cast<std::size_t>(y)];
    out.text("<td");
    if (colspan > 1) {
        out.text(colspanAttribute);
        out.decimal(static_cast<std::uint32_t>(colspan));
    } else if (m_widthPending[static_cast<std::size_t>(block.x)] != 0) {
        out = writeWidth(block.x, block.width, out);
    }
    if (rowspan > 1) {
        out.text(rowspanAttribute);
        out.decimal(static_cast<std::uint32_t>(rowspan));
    } else {
        out = height.writeOnce(out);
    }
    out = writeColorAndClose(block.color, out);
    std::fill_n(m_coveredUntil.data() + block.x, block.width, y + block.height);
    return out;
}

template <class Out>
Out CompactWriter::writeSinglePixels(const ColorValue* pixels, int end, RowHeight& height,
                                     Out out) const {
    // The first cell carries the row's height.
    out.text("<td");
    out = writeColorAndClose(pixels[0], height.writeOnce(out));
    out.singlePixelCells(pixels, 1, end, m_uncolored);
    return out;
}

// The lower part of a cut cell can begin inside the row's left-out tail. Empty cells of one row
// fill the free columns from x to stop, so that it lands in its own column; they show what the
// tail shows.
template <class Out>
Out CompactWriter::fillTailBefore(int stop, int y, int x, RowHeight& height, Out out) const {
    const int* const coveredUntil = m_coveredUntil.data();
    while (x < stop) {
        if (coveredUntil[x] > y) {
            ++x;
            continue;
        }
        int next = x + 1;
        while (next < stop && coveredUntil[next] <= y &&
               m_layout.column(next) - m_layout.column(x) < detail::maxColumnSpan) {
            ++next;
        }
        out.text("<td");
        if (const int span = m_layout.column(next) - m_layout.column(x); span > 1) {
            out.text(colspanAttribute);
            out.decimal(static_cast<std::uint32_t>(span));
        }
        out = height.writeOnce(out);
        out.put('>');
        x = next;
    }
    return out;
}

char* CompactWriter::writeRow(int y, char* out) {
    return writeRowTo(y, TextOut(out)).end();
}

std::size_t CompactWriter::countRow(int y) {
    return writeRowTo(y, CountOut()).bytes();
}

template <class Out> Out CompactWriter::writeRowTo(int y, Out out) {
    const auto row = static_cast<std::size_t>(y);
    const ColorValue* const pixels = m_layout.rows.row(y);
    RowHeight height(m_layout.nextRowStart(y) - y, m_layout.scale);
    const Block* block = m_layout.blocks.data() + m_layout.blockStart[row];
    const Block* const lastBlock = m_layout.blocks.data() + m_layout.blockStart[row + 1];
    const Block* cutPart = nullptr;
    if (m_nextCutPart < m_layout.cutParts.size() && m_layout.cutParts[m_nextCutPart].y == y) {
        cutPart = &m_layout.cutParts[m_nextCutPart++].block;
    }
    const int* const coveredUntil = m_coveredUntil.data();
    const char* const widthPending = m_widthPending.data();
    const int end = m_layout.rowEnd[row];
    if (m_layout.rowIsSinglePixels[row] != 0 && m_pendingWidths == 0) {
        return writeRowEnd(y, height, writeSinglePixels(pixels, end, height, out));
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
        out.text("<td");
        if (widthPending[x] != 0) {
            out = writeWidth(x, 1, out);
        }
        out = writeColorAndClose(pixels[x], height.writeOnce(out));
        ++x;
    }
    if (cutPart != nullptr) {
        out = writeBlock(*cutPart, y, height, fillTailBefore(cutPart->x, y, end, height, out));
    }
    return writeRowEnd(y, height, out);
}

// The empty cells that close row y: the last column's cell or the row's height cell.
template <class Out> Out CompactWriter::writeRowEnd(int y, RowHeight& height, Out out) {
    if (y == m_layout.lastColumnCellRow) {
        out.text("<td");
        const int x = m_layout.lastColumn;
        if (m_widthPending[static_cast<std::size_t>(x)] != 0) {
            out = writeWidth(x, m_layout.width() - x, out);
        }
        out = height.writeOnce(out);
        out.put('>');
    } else if (m_layout.needsHeightCell[static_cast<std::size_t>(y)] != 0 && !height.written()) {
        out.text("<td");
        out = height.writeOnce(out);
        out.put('>');
    }
    out.text(rowEnd);
    return out;
}

} // namespace quadrino
