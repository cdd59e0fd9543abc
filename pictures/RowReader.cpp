// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/RowReader.h"

#include "pictures/ColorValueOf.h"

namespace pictures {

// Builds on readRow to deliver a picture either as colour values, one row per call, or as a whole
// QImage filled from top to bottom.
RowReader::RowReader(int width, int height, bool alpha)
    : m_width(width)
    , m_height(height)
    , m_alpha(alpha) {}

void RowReader::readColorValues(int y, quadrino::ColorValue* out) const {
    // m_pixels is scratch space reused by each call, so one reader must not serve two threads at
    // once.
    m_pixels.resize(static_cast<std::size_t>(m_width));
    readRow(y, m_pixels.data());
    colorValuesOf(m_pixels.data(), m_width, out);
}

DecodedPicture decodeRows(const RowReader& reader, PictureFormat format, bool transparentHoles,
                          const PictureError& outOfMemory) {
    DecodedPicture picture;
    picture.format = format;
    picture.transparentHoles = transparentHoles;
    picture.image = QImage(reader.width(), reader.height(),
                           reader.hasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (picture.image.isNull()) {
        throw outOfMemory;
    }
    for (int y = 0; y < reader.height(); ++y) {
        // Both image formats take 32 bits a pixel, so readRow can fill the scan line in place.
        reader.readRow(y, reinterpret_cast<QRgb*>(picture.image.scanLine(y)));
    }
    return picture;
}

} // namespace pictures
