// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"
#include "conversion/LineWriter.h"
#include "conversion/OutputBuffer.h"
#include "conversion/Picture.h"

#include <functional>
#include <stdexcept>

namespace quadrino {

// Raised when a conversion is handed input it cannot turn into a table (a picture without pixels,
// a scale out of range).
class ConversionError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Supplies the number in the class name of the styled table; tests replace it to get a fixed name.
using ClassNumberSource = std::function<int()>;

// Reseeds a pseudo-random generator from the clock on each call and draws a number in 0..99999.
int randomClassNumber();

// Each conversion comes in two forms that write the same lines byte for byte, told apart by where
// the lines go:
// - into an OutputBuffer, which the conversion empties first and which holds the whole markup
//   afterwards (the window keeps it to save and to copy);
// - through a LineWriter, whose sink gets the rows as they are made, so memory does not grow with
//   the output; the conversion ends with writer.finish(), so when it returns every byte has been
//   handed to the sink.
// A picture with a width or height below 1 is refused with ConversionError before anything is
// written. An exception from Picture::readRow or from the writer's sink propagates unchanged and
// leaves the lines written so far.

// One cell per pixel in the first row (each with a width), one cell per run of equal pixels in
// the later rows; cells of the background colour carry no bgcolor.
void convertToTable(const Picture& picture, ColorValue background, bool vertical, bool horizontal,
                    OutputBuffer& buffer);
void convertToTable(const Picture& picture, ColorValue background, bool vertical, bool horizontal,
                    LineWriter& writer);

// The table sized by a small style sheet scoped to the class "z" + classNumber(); runs are merged
// in every row.
void convertToStyledTable(const Picture& picture, ColorValue background, bool vertical,
                          OutputBuffer& buffer,
                          const ClassNumberSource& classNumber = randomClassNumber);
void convertToStyledTable(const Picture& picture, ColorValue background, bool vertical,
                          LineWriter& writer,
                          const ClassNumberSource& classNumber = randomClassNumber);

// An empty one-cell table of the picture's size; reads no pixel.
void convertToFrame(const Picture& picture, OutputBuffer& buffer);
void convertToFrame(const Picture& picture, LineWriter& writer);

// The largest number of CSS pixels per picture pixel, each way, that the compact table takes.
inline constexpr int maxScale = 100;

// The smallest table that still shows every pixel exactly: cells cover rectangles of one colour
// (colspan and rowspan), every column and row is pinned to scale pixels, optional end tags and
// quotes are left out. Cells of the background colour show the page. A scale outside 1 to
// maxScale is refused with ConversionError before anything is written. The picture is read into
// memory first, since its cells look down into later rows. The window does not offer it;
// quadrino-convert does.
void convertToCompactTable(const Picture& picture, ColorValue background, int scale,
                           OutputBuffer& buffer);
void convertToCompactTable(const Picture& picture, ColorValue background, int scale,
                           LineWriter& writer);

} // namespace quadrino
