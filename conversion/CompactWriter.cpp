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

char* writeText(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

} // namespace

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

CompactWriter::RowHeight::RowHeight(int pixels, int scale)
    : m_length(static_cast<std::size_t>(
          detail::writeDecimal(writeText(m_text, heightAttribute),
                               static_cast<std::uint32_t>(static_cast<long long>(pixels) * scale)) -
          m_text)) {}

char* CompactWriter::RowHeight::writeOnce(char* out) {
    if (m_written) {
        return out;
    }
    m_written = true;
    std::memcpy(out, m_text, m_length);
    return out + m_length;
}

char* CompactWriter::writeWidth(int x, int width, char* out) {
    m_widthPending[static_cast<std::size_t>(x)] = 0;
    --m_pendingWidths;
    out = writeText(out, widthAttribute);
    return detail::writeDecimal(out, static_cast<std::uint32_t>(width * m_layout.scale));
}

char* CompactWriter::writeColorAndClose(ColorValue color, char* out) const {
    if (color != m_uncolored) {
        out = writeText(out, bgcolorAttribute);
        out = detail::writeHexColor(out, color);
    }
    *out++ = '>';
    return out;
}

char* CompactWriter::writeBlock(const Block& block, int y, RowHeight& height, char* out) {
    const int colspan = m_layout.column(block.x + block.width) - m_layout.column(block.x);
    const int rowspan = m_layout.rowIndex[static_cast<std::size_t>(y + block.height)] -
                        m_layout.rowIndex[static_cast<std::size_t>(y)];
    out = writeText(out, "<td");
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
    out = writeColorAndClose(block.color, out);
    std::fill_n(m_coveredUntil.data() + block.x, block.width, y + block.height);
    return out;
}

char* CompactWriter::writeSinglePixels(const ColorValue* pixels, int end, RowHeight& height,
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

// The lower part of a cut cell can begin inside the row's left-out tail. Empty cells of one row
// fill the free columns from x to stop, so that it lands in its own column; they show what the
// tail shows.
char* CompactWriter::fillTailBefore(int stop, int y, int x, RowHeight& height, char* out) const {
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
        out = writeText(out, "<td");
        if (const int span = m_layout.column(next) - m_layout.column(x); span > 1) {
            out = writeText(out, colspanAttribute);
            out = detail::writeDecimal(out, static_cast<std::uint32_t>(span));
        }
        out = height.writeOnce(out);
        *out++ = '>';
        x = next;
    }
    return out;
}

char* CompactWriter::writeRow(int y, char* out) {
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
        out = writeText(out, "<td");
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
char* CompactWriter::writeRowEnd(int y, RowHeight& height, char* out) {
    if (y == m_layout.lastColumnCellRow) {
        out = writeText(out, "<td");
        const int x = m_layout.lastColumn;
        if (m_widthPending[static_cast<std::size_t>(x)] != 0) {
            out = writeWidth(x, m_layout.width() - x, out);
        }
        out = height.writeOnce(out);
        *out++ = '>';
    } else if (m_layout.needsHeightCell[static_cast<std::size_t>(y)] != 0 && !height.written()) {
        out = height.writeOnce(writeText(out, "<td"));
        *out++ = '>';
    }
    return writeText(out, rowEnd);
}

} // namespace quadrino
