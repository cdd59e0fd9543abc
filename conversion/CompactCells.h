#pragma once

#include "conversion/ColorValue.h"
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
// photograph-like 3840 x 2160 picture, with the table's height shared by its rows, rowspan=0 and
// the choice of direction in place: the most pixels per byte gave the fewest bytes on all of them
// but bmpsuite's four 16-bit files (logo: 439,059 bytes against 440,036 for the larger of both
// ways, 440,650 rows first and 441,080 columns first; wizard: 1,650,015 against 1,652,318;
// granite: 239,524 against 242,242; the photograph the same 157,076,514 with every one). Those
// four, as Qt decodes them, came out 3 to 4 % shorter rows first (rgb16: 82,868 against 86,304),
// a price in a few pictures of fine bands for a gain in every drawing. Weighing a rectangle
// narrower than its first row's run with the cell that run still needs made logo and wizard
// longer. Its cost stays small because a pixel unlike its right and lower neighbours, most of a
// photograph, never reaches the strategy at all.
inline constexpr CellStrategy chosenCellStrategy = CellStrategy::FewestBytes;

// Browsers read colspan above 1000 as 1000 and rowspan above 65534 as 65534, so no cell may span
// more than that.
inline constexpr int maxColumnSpan = 1000;
inline constexpr int maxRowSpan = 65534;

// The cells of the compact table, written row by row. The whole picture is read once into memory
// (the rectangles look down into later rows), each run of equal rows held once; after that the rows
// are written in order, each from its cells' rectangles, so nothing per cell is ever stored.
//
// Cells of the background colour carry no bgcolor and show the page. When no pixel has the
// background colour, the table itself carries the commonest colour instead and cells of that
// colour carry no bgcolor. Cells of the uncoloured kind that reach the end of their row (the
// right edge, or the left one in a right-to-left table) are left out: nothing follows them in
// their rows, so no other cell moves, and what shows there is the same without them. A cell that
// reaches the last row says rowspan=0, which spans to the end of the rows in every browser and is
// shorter than the count.
class CompactCells {
public:
    CompactCells(const Picture& picture, ColorValue background, CellStrategy strategy);

    // The colour the table carries, when no cell shows the page.
    bool tableHasColor() const { return m_tableHasColor; }
    ColorValue tableColor() const { return m_uncolored; }
    // Whether the table runs right to left (dir=rtl): chosen when more uncoloured pixels start
    // the rows than end them, so that the ones left out are the larger side. The cells are then
    // those of the mirrored picture.
    bool rightToLeft() const { return m_rightToLeft; }

    // Bytes of room writeRow() needs for any row, a few bytes of slack for fixed-size stores
    // included.
    std::size_t roomForRow() const { return m_roomForRow; }

    // Writes the cells that start in row y; rows must be written in order, each once, starting
    // at 0. Returns the end of the text.
    char* writeRow(int y, char* out);

private:
    const ColorValue* rowAt(int y) const { return m_rows[static_cast<std::size_t>(y)]; }
    ColorValue pixel(int x, int y) const { return rowAt(y)[x]; }
    // The rectangle whose top left corner is (x, y): width and height.
    struct Extent {
        int width;
        int height;
    };
    Extent rowsFirst(int x, int y) const;
    Extent columnsFirst(int x, int y) const;
    Extent fewestBytes(int x, int y) const;
    // The bytes of the markup of a cell of that size starting in row y, its colour's text aside.
    int spanBytes(int width, int height, int y) const;
    // Sets m_rightToLeft and, when it is set, mirrors every row held.
    void chooseDirection();
    Extent extentAt(int x, int y) const;

    int m_width;
    int m_height;
    CellStrategy m_strategy;
    // The picture, in huge pages where the system offers them: one page fault per 2 MiB instead
    // of one per 4 KiB when it is filled.
    detail::GrowableStorage m_pixels;
    // Where each row's pixels are in m_pixels: a row equal to the one above points to the same.
    std::vector<const ColorValue*> m_rows;
    // For each row, whether all its pixels have its first pixel's colour, learnt while the row
    // was read, so that a flat row's tail is known without reading the row again.
    std::vector<bool> m_rowIsFlat;
    // For each column, the first row below the rectangles placed so far in it.
    std::vector<int> m_coveredUntil;
    // The colour whose cells carry no bgcolor: the background, or the table's colour.
    ColorValue m_uncolored;
    bool m_tableHasColor = false;
    bool m_rightToLeft = false;
    std::size_t m_roomForRow = 0;
};

namespace detail {

// A colour as a bgcolor value: "#RGB" where that names the colour, else six hex digits.
std::string compactColorText(ColorValue color);

// The column elements that give each of width columns scale pixels, as few as span allows.
std::string compactColumns(int width, int scale);

} // namespace detail

} // namespace quadrino
