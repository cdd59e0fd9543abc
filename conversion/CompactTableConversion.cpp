/*
 * Turns a picture into compact table markup that replaces whatever the buffer held.
 */
#include "conversion/ConversionLines.h"
#include "conversion/Conversions.h"

namespace quadrino {

void convertToCompactTable(const Picture& picture, ColorValue background, int scale,
                           OutputBuffer& buffer) {
    detail::checkPictureSize(picture);
    detail::checkScale(scale);
    // Cleared only after both checks, so a check that throws leaves the old contents in place.
    buffer.clear();
    detail::writeCompactLines(picture, background, scale, chosenCellStrategy, buffer);
    buffer.shrinkToFit();
}

} // namespace quadrino
