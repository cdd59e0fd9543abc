// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/CellChoice.h"
#include "conversion/ColorValue.h"
#include "conversion/CompactRows.h"

#include <cstddef>
#include <vector>

namespace quadrino {

// The compact table as a grid of rectangles, before any markup: what the writer turns into text
// and nothing more. The markup is meant to reach a reader through a webmail's sanitiser, so the
// layout keeps to what every sanitiser and engine tried reads alike: every span counted out,
// every row starting at least one cell, column widths on one <col> each (sanitisers drop span),
// each row's height on a cell of that row alone (they drop or rewrite height on <table> and <tr>),
// and a cell in every column (WebKit ignores a <col> past the last column that some cell
// occupies).
//
// A table column or row exists only where some cell begins or ends, so rows in which nothing
// begins fold into the one above as a taller row, and columns likewise. Cells of the uncoloured
// kind that reach the right edge of their row are left out: nothing follows them in their rows,
// so no other cell moves, and what shows there is the same without them. Cells of one pixel are
// not listed: every pixel left of its row's end that no block covers is one, painted with the
// pixel's colour.
struct CompactLayout {
    // A cell of more than one pixel, by its top row: its column, size in picture pixels and colour.
    struct Block {
        int x;
        int width;
        int height;
        ColorValue color;
    };
    // The lower part of a tall block cut in two to give a row its height; it begins at row y.
    struct CutPart {
        int y;
        Block block;
    };

    // The pixels: the colours of single-pixel cells, and which colour shows without bgcolor.
    CompactRows rows;
    // CSS pixels per picture pixel, each way.
    int scale;

    // blocks[blockStart[y]] to blocks[blockStart[y + 1]] begin in row y, left to right.
    std::vector<Block> blocks{};
    std::vector<std::size_t> blockStart{};
    // By their top row; at most one begins in any row.
    std::vector<CutPart> cutParts{};

    // For each row, where its left-out tail of uncoloured pixels begins.
    std::vector<int> rowEnd{};
    // Lines where some cell begins or ends (columnEdge[x] is the line left of column x, the
    // picture's width included), and for each line the number of table columns or rows before it.
    std::vector<char> columnEdge{};
    std::vector<char> rowEdge{};
    std::vector<int> columnIndex{};
    std::vector<int> rowIndex{};

    // Rows whose cells are all single pixels, none reaching into them from above.
    std::vector<char> rowIsSinglePixels{};
    // Rows that close with an empty cell to carry their height.
    std::vector<char> needsHeightCell{};
    // The row that closes with an empty cell in the last table column, which begins at picture
    // column lastColumn; -1 when some row's cells reach the right edge.
    int lastColumnCellRow = -1;
    int lastColumn = 0;

    // For each table column, by the picture column where it begins: whether its width goes on the
    // first cell that spans it alone, rather than on a <col>.
    std::vector<char> widthOnCell{};
    // The table columns left of this picture column get a <col> each (a <col> cannot skip one).
    int colElementsEnd = 0;

    int width() const { return rows.width(); }
    int height() const { return rows.height(); }
    // Whether a table row begins at picture row y.
    bool startsRow(int y) const { return rowEdge[static_cast<std::size_t>(y)] != 0; }
    // The table column that picture column x begins (x may be the width).
    int column(int x) const { return columnIndex[static_cast<std::size_t>(x)]; }
    // The first picture row of the next table row.
    int nextRowStart(int y) const;
};

// Places the rectangles: scans the pixels row by row, and at each pixel no rectangle covers yet
// places the one choose picks (a pixel unlike its right and lower neighbours is a cell of its own
// without asking). Then every table row gets a cell that spans it alone to carry its height (a
// one-row cell where there is one, else an empty cell in the row's left-out tail, else the row's
// first tall cell is cut in two), the last table column a cell, and each column's width its place.
CompactLayout layOutCompactTable(CompactRows rows, int scale, CellChooser choose = fewestBytesCell);

} // namespace quadrino
