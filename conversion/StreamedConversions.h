#pragma once

#include "conversion/ColorValue.h"
#include "conversion/Conversions.h"
#include "conversion/LineWriter.h"
#include "conversion/Picture.h"

namespace quadrino {

// The conversions of Conversions.h, with the same lines byte for byte, written through a
// LineWriter instead of into an OutputBuffer: rows reach the writer's sink as they are made, so
// memory does not grow with the output. Each ends with writer.finish(), so when it returns every
// byte has been handed to the sink. A picture with a width or height below 1 is refused with
// ConversionError before anything is written; an exception from the picture or the sink
// propagates and leaves the output incomplete.

void streamTable(const Picture& picture, ColorValue background, bool vertical, bool horizontal,
                 LineWriter& writer);

void streamStyledTable(const Picture& picture, ColorValue background, bool vertical,
                       LineWriter& writer,
                       const ClassNumberSource& classNumber = randomClassNumber);

void streamFrame(const Picture& picture, LineWriter& writer);

// The compact table of convertToCompactTable(); a scale outside 1 to maxScale is refused with
// ConversionError before anything is written. The picture is read into memory first, since its
// cells look down into later rows.
void streamCompactTable(const Picture& picture, ColorValue background, int scale,
                        LineWriter& writer);

} // namespace quadrino
