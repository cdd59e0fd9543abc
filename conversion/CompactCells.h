// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"
#include "conversion/ConversionSteps.h"
#include "conversion/GrowableStorage.h"
#include "conversion/Picture.h"

#include <cstddef>
#include <string>
#include <vector>

namespace quadrino {

// How the compact table cuts the picture into rectangles of one colour. Every strategy scans the
// pixels row by row and places a rectangle at each pixel that no earlier rectangle covers; they
// differ in which of the rectangles with their corner there they take.
enum class CellStrategy {
    // As wide as the row's run allows, then as tall as every row below repeats that run.
    RowsFirst,
    // As tall as the column allows, then as wide as the columns beside repeat that column.
    ColumnsFirst,
    // Both of the above, keeping the one that covers more pixels.
    LargerOfBoth,
    // Of every widest rectangle for each height (the run of the first row, narrowed to what each
    // row below repeats), the one that covers the most pixels per byte of its cell's markup.
    FewestBytes,
};

// The strategy the compact table uses. Measured with bench/compact_strategies (run by
// bench/compact-size-report.sh) on ImageMagick's built-in pictures, bmpsuite's good files and the
// photograph-like 3840 x 2160 picture: the most pixels per byte gave the fewest bytes on every one
// of them (logo: 478,542 bytes against 479,892 for the larger of both ways, 480,045 rows first
// and 481,317 columns first; wizard: 1,741,571 against 1,743,688; granite: 258,459 against
// 261,179; the photograph the same 165,954,697 with every one). Its cost stays small because a
// pixel unlike its right and lower neighbours, most of a photograph, never reaches the strategy.
inline constexpr CellStrategy chosenCellStrategy = CellStrategy::FewestBytes;

// The cells of the compact table. The markup is meant to reach a reader through a webmail's
// sanitiser, so it keeps to what every sanitiser and engine tried reads alike: colours as
// "#RRGGBB", every span counted out, every row closed and starting at least one cell, column
// widths on one <col> each (sanitisers drop span), and each row's height on a cell of that row
// alone (they drop or rewrite height on <table> and <tr>).
//
// The whole picture is read once into memory (the rectangles look down into later rows), each run
// of equal rows held once. Then the rectangles are laid out: a table column or row exists only
// where some cell begins or ends, so rows in which nothing begins fold into the one above as a
// taller row, and columns likewise. A column's width goes on the first cell that spans it alone
// (a <col> where no cell does), which is shorter. Every table row needs one cell spanning that row
// alone to carry its height: a one-row cell where there is one, else an empty cell in the row's
// left-out tail, else the row's first tall cell is cut in two. Only cells wider or taller than a
// pixel are kept from the layout; the rows are then written in order, the single-pixel cells
// straight from the pixels.
//
// Cells of the background colour carry no bgcolor and show the page. When no pixel has the
// background colour, the table itself carries the commonest colour instead and cells of that
// colour carry no bgcolor. Cells of the uncoloured kind that reach the right edge of their row are
// left out: nothing follows them in their rows, so no other cell moves, and what shows there is
// the same without them.
class CompactCells {
public:
    // scale: CSS pixels per picture pixel, each way.
    CompactCells(const Picture& picture, ColorValue background, int scale, CellStrategy strategy);

    // The colour the table carries, when no cell shows the page.
    bool tableHasColor() const { return m_tableHasColor; }
    ColorValue tableColor() const { return m_uncolored; }

    // The table's width in CSS pixels: without it, a table in a column narrower than the picture
    // shrinks its columns below their widths.
    long long tableWidth() const { return static_cast<long long>(m_width) * m_scale; }

    // "<col width=N>" for the columns whose width no cell of their own gives: every column up to
    // the last such one, since a <col> cannot skip columns. Empty when cells give every width.
    std::string columns() const;

    // Whether a table row begins at picture row y.
    bool startsRow(int y) const { return m_rowEdge[static_cast<std::size_t>(y)] != 0; }

    // Bytes of room writeRow() needs for any row, a few bytes of slack for fixed-size stores
    // included.
    std::size_t roomForRow() const { return m_roomForRow; }

    // Writes the cells of the table row that begins at picture row y, then "</tr>". Rows must be
    // written in order, each once, from row 0. Returns the end of the text.
    char* writeRow(int y, char* out);

private:
    // A rectangle whose top left corner is where the layout reached it.
    struct Extent {
        int width;
        int height;
    };
    // A cell of more than one pixel: its column, width and height in picture pixels.
    struct Block {
        int x;
        int width;
        int height;
    };
    // The lower part of a block cut in two, which begins at picture row y.
    struct CutPart {
        int y;
        Block block;
    };

    const ColorValue* rowAt(int y) const { return m_rows[static_cast<std::size_t>(y)]; }
    ColorValue pixel(int x, int y) const { return rowAt(y)[x]; }
    void readPicture(const Picture& picture, ColorValue background);
    void layOut();
    void giveEveryRowItsHeight(const std::vector<int>& coverageChange);
    void chooseLastColumnCell();
    void numberColumnsAndRows();
    int nextRowEdge(int y) const;
    // The table column that picture column x begins (x may be the width).
    int columnIndex(int x) const { return m_columnIndex[static_cast<std::size_t>(x)]; }
    Extent rowsFirst(int x, int y) const;
    Extent columnsFirst(int x, int y) const;
    Extent fewestBytes(int x, int y) const;
    Extent extentAt(int x, int y) const;
    void chooseColumnWidthCells();
    // " height=N" for one table row, written on the first of its cells that spans it alone.
    class RowHeight {
    public:
        RowHeight(int pixels, int scale);
        bool written() const { return m_written; }
        char* writeOnce(char* out);

    private:
        char m_text[32];
        std::size_t m_length;
        bool m_written = false;
    };
    char* writeBlock(const Block& block, int y, RowHeight& height, char* out);
    char* writeColorAndClose(ColorValue color, char* out) const;
    char* writeWidth(int x, int width, char* out);
    char* writeSinglePixels(const ColorValue* pixels, int end, RowHeight& height, char* out) const;
    // The empty cells that close row y: the last column's cell or the row's height cell.
    char* writeRowEnd(int y, char* out, RowHeight& height);

    int m_width;
    int m_height;
    int m_scale;
    CellStrategy m_strategy;
    // The picture, in huge pages where the system offers them: one page fault per 2 MiB instead
    // of one per 4 KiB when it is filled.
    detail::GrowableStorage m_pixels;
    // Where each row's pixels are in m_pixels: a row equal to the one above points to the same.
    std::vector<const ColorValue*> m_rows;
    // For each row, whether all its pixels have its first pixel's colour, learnt while the row
    // was read, so that a flat row's tail is known without reading the row again.
    std::vector<bool> m_rowIsFlat;
    // For each row, where its left-out tail of uncoloured pixels begins.
    std::vector<int> m_rowEnd;
    // For each column, the first row below the rectangles placed so far in it.
    std::vector<int> m_coveredUntil;
    // The blocks in the order they are written: by their top row, then left to right.
    // m_blockStart[y] is the first of those whose top row is y.
    std::vector<Block> m_blocks;
    std::vector<std::size_t> m_blockStart;
    // Lower parts of cut blocks, by their top row; at most one begins in any row.
    std::vector<CutPart> m_cutParts;
    std::size_t m_nextCutPart = 0;
    // Column and row lines where some cell begins or ends (edge[x] is the line left of column x),
    // and for each line the number of table columns or rows before it.
    std::vector<char> m_columnEdge;
    std::vector<char> m_rowEdge;
    std::vector<int> m_columnIndex;
    std::vector<int> m_rowIndex;
    // Rows that begin a single-pixel cell, and rows that need an empty cell for their height.
    std::vector<char> m_hasSinglePixelCell;
    // Rows whose cells are all single pixels, none reaching into them from above.
    std::vector<char> m_rowIsSinglePixels;
    // Columns of the picture that hold a single-pixel cell.
    std::vector<char> m_columnHasSinglePixelCell;
    // For each table column, by the picture column where it begins: whether its width is still
    // to be written on the next cell that spans it alone.
    std::vector<char> m_widthPending;
    int m_pendingWidths = 0;
    // The table columns that get a <col>: those left of this picture column.
    int m_colElementsEnd = 0;
    std::vector<char> m_needsHeightCell;
    // The picture row whose table row gets an empty cell in the last table column, which begins
    // at picture column m_lastColumn; -1 when some row's cells reach the right edge.
    int m_lastColumnCellRow = -1;
    int m_lastColumn = 0;
    // The colour whose cells carry no bgcolor: the background, or the table's colour.
    ColorValue m_uncolored;
    bool m_tableHasColor = false;
    std::size_t m_roomForRow = 0;
};

namespace detail {

// A colour as the compact table writes it: "#RRGGBB".
std::string compactColorText(ColorValue color);

} // namespace detail

} // namespace quadrino
