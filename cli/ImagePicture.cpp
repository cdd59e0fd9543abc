/*
 * Feeds a decoded image to the conversions one row at a time, testing each pixel's alpha only when
 * holes are asked for and otherwise converting the row in one call.
 */
#include "cli/ImagePicture.h"

#include "pictures/ColorValueOf.h"

#include <utility>

namespace cli {

// The base class is initialised first, so it reads the width and height before the image is moved
// from.
ImagePicture::ImagePicture(QImage image, bool holes, quadrino::ColorValue holeValue)
    : Picture(image.width(), image.height())
    , m_image(std::move(image))
    , m_holes(holes)
    , m_holeValue(holeValue) {}

void ImagePicture::readRow(int y, quadrino::ColorValue* out) const {
    const auto* row = reinterpret_cast<const QRgb*>(m_image.constScanLine(y));
    const int width = m_image.width();
    if (m_holes) {
        for (int x = 0; x < width; ++x) {
            // Only an alpha of exactly 0 makes a hole; a pixel with alpha 1 keeps its colour.
            out[x] = qAlpha(row[x]) == 0 ? m_holeValue : pictures::colorValueOf(row[x]);
        }
    } else {
        pictures::colorValuesOf(row, width, out);
    }
}

} // namespace cli
