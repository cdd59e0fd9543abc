#include "conversion/ConversionSteps.h"
#include "conversion/Conversions.h"

namespace quadrino {

void convertToTable(const Picture& picture, ColorValue background, bool vertical, bool horizontal,
                    OutputBuffer& buffer) {
    detail::checkPictureSize(picture);
    buffer.clear();
    buffer.add(detail::tableOpening(picture, {}));
    const TableRows rows =
        TableRows::forTable(picture.width(), picture.height(), background, vertical, horizontal);
    detail::addRows(picture, rows, buffer);
    buffer.add("</table>");
    buffer.shrinkToFit();
}

} // namespace quadrino
