#pragma once

#include "conversion/ColorValue.h"
#include "conversion/ConversionError.h"
#include "conversion/OutputBuffer.h"
#include "conversion/Picture.h"

#include <functional>

namespace quadrino {

// Supplies the number in the class name of the styled table; tests replace it to get a fixed name.
using ClassNumberSource = std::function<int()>;

// Reseeds a pseudo-random generator from the clock on each call and draws a number in 0..99999.
int randomClassNumber();

// Each conversion empties the buffer and writes the picture as HTML table lines into it. A picture
// with a width or height below 1 is refused with ConversionError before the buffer is touched.
// An exception from Picture::readRow propagates unchanged and leaves the lines written so far.

// One cell per pixel in the first row (each with a width), one cell per run of equal pixels in
// the later rows; cells of the background colour carry no bgcolor.
void convertToTable(const Picture& picture, ColorValue background, bool vertical, bool horizontal,
                    OutputBuffer& buffer);

// The table sized by a small style sheet scoped to the class "z" + classNumber(); runs are merged
// in every row. horizontal changes nothing.
void convertToStyledTable(const Picture& picture, ColorValue background, bool vertical,
                          bool horizontal, OutputBuffer& buffer,
                          const ClassNumberSource& classNumber = randomClassNumber);

// An empty one-cell table of the picture's size; reads no pixel.
void convertToFrame(const Picture& picture, OutputBuffer& buffer);

// The largest number of CSS pixels per picture pixel, each way, that the compact table takes.
inline constexpr int maxScale = 100;

// The smallest table that still shows every pixel exactly: cells cover rectangles of one colour
// (colspan and rowspan), every column and row is pinned to scale pixels, optional end tags and
// quotes are left out. Cells of the background colour show the page. A scale outside 1 to
// maxScale is refused with ConversionError before the buffer is touched. The window does not
// offer it; quadrino-convert does.
void convertToCompactTable(const Picture& picture, ColorValue background, int scale,
                           OutputBuffer& buffer);

} // namespace quadrino
