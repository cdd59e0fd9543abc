// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/bitmap/StreamedBitmap.h"

#include "pictures/ColorValueOf.h"

#include <algorithm>
#include <utility>

namespace pictures {

namespace {

// Rows are copied in stretches of about this many bytes: few enough system calls, and a buffer
// small enough to stay in the processor's cache between the copy and the decoding.
constexpr std::size_t bufferBytes = std::size_t{256} << 10;

} // namespace

StreamedBitmap::StreamedBitmap(std::shared_ptr<const PictureInput> input, BitmapLayout layout)
    : StreamedPicture(layout.width, layout.height, false)
    , m_input(std::move(input))
    , m_layout(std::move(layout))
    , m_decoder(m_layout) {
    m_pixels.resize(static_cast<std::size_t>(m_layout.width));
}

int StreamedBitmap::storedIndexOf(int y) const {
    return m_layout.topDown ? y : m_layout.height - 1 - y;
}

std::size_t StreamedBitmap::offsetOfStored(int stored) const {
    return m_layout.pixelOffset + static_cast<std::size_t>(stored) * m_layout.stride;
}

quadrino::ColorValue StreamedBitmap::colorAt(int x, int y) const {
    std::vector<unsigned char> stored(m_layout.stride);
    m_input->copy(offsetOfStored(storedIndexOf(y)), stored.size(), stored.data());
    std::vector<QRgb> row(static_cast<std::size_t>(m_layout.width));
    m_decoder.decode(stored.data(), row.data());
    return colorValueOf(row[static_cast<std::size_t>(x)]);
}

const unsigned char* StreamedBitmap::bufferedRow(int y) const {
    const int stored = storedIndexOf(y);
    if (stored < m_firstBuffered || stored >= m_firstBuffered + m_buffered) {
        const int perBuffer = static_cast<int>(std::max<std::size_t>(
            1, std::min<std::size_t>(bufferBytes / m_layout.stride, m_layout.height)));
        // The rows that come next in reading order: upwards in the file for a top-down bitmap,
        // downwards for a bottom-up one.
        m_firstBuffered = m_layout.topDown ? stored : std::max(0, stored - perBuffer + 1);
        m_buffered = m_layout.topDown ? std::min(perBuffer, m_layout.height - stored)
                                      : stored - m_firstBuffered + 1;
        m_rows.resize(static_cast<std::size_t>(m_buffered) * m_layout.stride);
        m_input->copy(offsetOfStored(m_firstBuffered), m_rows.size(), m_rows.data());
    }
    return m_rows.data() + static_cast<std::size_t>(stored - m_firstBuffered) * m_layout.stride;
}

void StreamedBitmap::readNextRow(int y, quadrino::ColorValue* out) const {
    const unsigned char* stored = bufferedRow(y);
    if (m_decoder.isTrueColor()) {
        m_decoder.decodeColorValues(stored, out);
        return;
    }
    m_decoder.decode(stored, m_pixels.data());
    // A bitmap's alpha is not relied on, as in the window: every pixel is its plain colour.
    colorValuesOf(m_pixels.data(), m_layout.width, out);
}

} // namespace pictures
