#include "conversion/ColorText.h"
#include "conversion/ConversionSteps.h"
#include "conversion/Conversions.h"

namespace quadrino {

void convertToStyledTable(const Picture& picture, ColorValue background, bool vertical,
                          [[maybe_unused]] bool horizontal, OutputBuffer& buffer,
                          const ClassNumberSource& classNumber) {
    detail::checkPictureSize(picture);
    std::string className = "z";
    className += integerText(classNumber());
    buffer.clear();
    buffer.add("<style type=\"text/css\">");
    buffer.add("." + className + " tr {height:1;}");
    buffer.add("." + className + " tr td {width:1;}");
    buffer.add("</style>");
    buffer.add(detail::tableOpening(picture, " class=" + className));
    detail::addRows(picture, TableRows::forStyledTable(picture.width(), background, vertical),
                    buffer);
    buffer.add("</table>");
    buffer.shrinkToFit();
}

} // namespace quadrino
