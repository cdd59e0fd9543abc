// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/ImageRows.h"

#include "pictures/ColorValueOf.h"

#include <stdexcept>
#include <utility>

namespace pictures {

namespace {

QImage thirtyTwoBits(QImage image) {
    const QImage::Format format = image.format();
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32) {
        return image;
    }
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

ImageRows::ImageRows(QImage image, HoleValue holeValue)
    : Picture(image.width(), image.height())
    , m_image(thirtyTwoBits(std::move(image)))
    , m_holeValue(holeValue) {}

ImageRows::ImageRows(int width, int height, ImageSource source, HoleValue holeValue)
    : Picture(width, height)
    , m_source(std::move(source))
    , m_holeValue(holeValue) {}

const QImage& ImageRows::imageHolding(int y) const {
    const QImage& image = m_source ? m_source() : m_image;
    // A source's image may have changed size since this picture took its width and height; the
    // check keeps a row read from running past the image's memory.
    if (y < 0 || y >= image.height() || width() > image.width()) {
        throw std::out_of_range("Row outside the picture");
    }
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) {
        throw std::invalid_argument("Rows are read from 32-bit images only");
    }
    return image;
}

quadrino::ColorValue ImageRows::colorAt(int x, int y) const {
    const QImage& image = imageHolding(y);
    if (x < 0 || x >= width()) {
        throw std::out_of_range("Pixel outside the picture");
    }
    return colorValueOf(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]);
}

void ImageRows::readRow(int y, quadrino::ColorValue* out) const {
    const QImage& image = imageHolding(y);
    // 32 bits a pixel (Format_RGB32 or Format_ARGB32), so the scan line is an array of QRgb that
    // converts in one pass without a call per pixel.
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    const int count = width();
    if (m_holeValue) {
        const quadrino::ColorValue hole = *m_holeValue;
        for (int x = 0; x < count; ++x) {
            out[x] = qAlpha(row[x]) == 0 ? hole : colorValueOf(row[x]);
        }
    } else {
        colorValuesOf(row, count, out);
    }
}

} // namespace pictures
