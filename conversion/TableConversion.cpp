/*
 * Writes the plain table into a buffer, whose old lines survive if the size check refuses the
 * picture.
 */
#include "conversion/ConversionLines.h"
#include "conversion/Conversions.h"

namespace quadrino {

void convertToTable(const Picture& picture, ColorValue background, bool vertical, bool horizontal,
                    OutputBuffer& buffer) {
    detail::checkPictureSize(picture);
    buffer.clear();
    detail::writeTableLines(picture, background, vertical, horizontal, buffer);
    buffer.shrinkToFit();
}

} // namespace quadrino
