// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/CompactLayout.h"

#include <cstddef>
#include <string>
#include <vector>

namespace quadrino {

// Writes a compact layout as markup: colours as "#RRGGBB", optional end tags and quotes left out,
// cells of the uncoloured kind without bgcolor. Rows are written in order, each once.
class CompactWriter {
public:
    explicit CompactWriter(const CompactLayout& layout);

    // "<table width=W border=0 cellpadding=0 cellspacing=0>", with the table's colour when no
    // cell shows the page. The width keeps a table in a column narrower than the picture from
    // shrinking its columns below their widths.
    std::string tableOpening() const;

    // "<col width=N>" for the columns whose width no cell of their own gives, every column up to
    // the last such one. Empty when cells give every width.
    std::string columns() const;

    // Bytes of room writeRow() needs for any row, a few bytes of slack for fixed-size stores
    // included.
    std::size_t roomForRow() const { return m_roomForRow; }

    // Writes the cells of the table row that begins at picture row y, then "</tr>". Rows must be
    // written in order, each once, from row 0. Returns the end of the text.
    char* writeRow(int y, char* out);
    // The bytes writeRow() would write for the row, counted instead of written: in place of
    // writing it, in the same order.
    std::size_t countRow(int y);

private:
    class TextOut;
    class CountOut;

    using Block = CompactLayout::Block;

    // " height=N" for one table row, written on the first of its cells that spans it alone.
    class RowHeight {
    public:
        RowHeight(int pixels, int scale);
        bool written() const { return m_written; }
        template <class Out> Out writeOnce(Out out);

    private:
        char m_text[32];
        std::size_t m_length = 0;
        bool m_written = false;
    };

    ColorValue pixel(int x, int y) const { return m_layout.rows.row(y)[x]; }
    // Each writes to out, a TextOut or a CountOut, and returns it moved on.
    template <class Out> Out writeRowTo(int y, Out out);
    template <class Out> Out writeBlock(const Block& block, int y, RowHeight& height, Out out);
    template <class Out> Out writeColorAndClose(ColorValue color, Out out) const;
    template <class Out> Out writeWidth(int x, int width, Out out);
    template <class Out>
    Out writeSinglePixels(const ColorValue* pixels, int end, RowHeight& height, Out out) const;
    template <class Out>
    Out fillTailBefore(int stop, int y, int x, RowHeight& height, Out out) const;
    template <class Out> Out writeRowEnd(int y, RowHeight& height, Out out);

    const CompactLayout& m_layout;
    ColorValue m_uncolored;
    // For each column, the first row below the cells written so far in it.
    std::vector<int> m_coveredUntil;
    // For each table column, by the picture column where it begins: whether its width is still
    // to be written on the next cell that spans it alone.
    std::vector<char> m_widthPending;
    int m_pendingWidths = 0;
    std::size_t m_nextCutPart = 0;
    std::size_t m_roomForRow = 0;
};

} // namespace quadrino
