#include "conversion/ConversionSteps.h"
#include "conversion/Conversions.h"

namespace quadrino {

void convertToFrame(const Picture& picture, OutputBuffer& buffer) {
    detail::checkPictureSize(picture);
    buffer.clear();
    buffer.add(detail::tableOpening(picture, "><tr><td"));
    // Closing on a line of its own, whatever the height, so the table is always complete.
    buffer.add("</td></tr></table>");
    buffer.shrinkToFit();
}

} // namespace quadrino
