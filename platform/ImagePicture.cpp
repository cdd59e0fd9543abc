#include "platform/ImagePicture.h"

#include "pictures/ColorValueOf.h"

#include <stdexcept>

namespace platform {

ImagePicture::ImagePicture(TImage& image)
    : quadrino::Picture(image.width(), image.height())
    , m_image(&image) {}

void ImagePicture::readRow(int y, quadrino::ColorValue* out) const {
    const QImage& bitmap = m_image->bitmap();
    // The control takes the bitmap's size, so a row of the control is a row of the bitmap; the
    // check keeps a caller that resized the control by hand from reading past the image.
    if (y < 0 || y >= bitmap.height() || width() > bitmap.width()) {
        throw std::out_of_range("Row outside the picture");
    }
    // Bitmaps are always 32 bits a pixel (Format_RGB32 or Format_ARGB32), so the scan line is an
    // array of QRgb that converts in one pass without a call per pixel.
    pictures::colorValuesOf(reinterpret_cast<const QRgb*>(bitmap.constScanLine(y)), width(), out);
}

} // namespace platform
