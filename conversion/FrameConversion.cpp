/*
 * Writes the empty one-cell table into the buffer, checking the picture's size before clearing, so
 * a refused picture leaves the earlier markup in place.
 */
#include "conversion/ConversionLines.h"
#include "conversion/Conversions.h"

namespace quadrino {

void convertToFrame(const Picture& picture, OutputBuffer& buffer) {
    detail::checkPictureSize(picture);
    buffer.clear();
    detail::writeFrameLines(picture, buffer);
    buffer.shrinkToFit();
}

} // namespace quadrino
