/*
 * Writes the styled table into a buffer, replacing its lines and then trimming its storage.
 */
#include "conversion/ConversionLines.h"
#include "conversion/Conversions.h"

namespace quadrino {

void convertToStyledTable(const Picture& picture, ColorValue background, bool vertical,
                          [[maybe_unused]] bool horizontal, OutputBuffer& buffer,
                          const ClassNumberSource& classNumber) {
    detail::checkPictureSize(picture);
    // Drawn before clear(), so a source that throws leaves the old lines in place.
    const int number = classNumber();
    buffer.clear();
    detail::writeStyledTableLines(picture, background, vertical, number, buffer);
    buffer.shrinkToFit();
}

} // namespace quadrino
