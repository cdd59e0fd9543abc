#include "pictures/StreamedBitmap.h"

#include "pictures/ColorValueOf.h"

#include <utility>

namespace pictures {

StreamedBitmap::StreamedBitmap(std::shared_ptr<const PictureInput> input, BitmapLayout layout)
    : StreamedPicture(layout.width, layout.height, false)
    , m_input(std::move(input))
    , m_layout(std::move(layout))
    , m_decoder(m_layout)
    , m_window(*m_input, !m_layout.topDown)
    , m_pixels(static_cast<std::size_t>(m_layout.width)) {}

std::size_t StreamedBitmap::offsetOfRow(int y) const {
    const int stored = m_layout.topDown ? y : m_layout.height - 1 - y;
    return m_layout.pixelOffset + static_cast<std::size_t>(stored) * m_layout.stride;
}

const unsigned char* StreamedBitmap::storedRow(int y) const {
    return m_input->bytes().data() + offsetOfRow(y);
}

quadrino::ColorValue StreamedBitmap::colorAt(int x, int y) const {
    std::vector<QRgb> row(static_cast<std::size_t>(m_layout.width));
    m_decoder.decode(storedRow(y), row.data());
    return colorValueOf(row[static_cast<std::size_t>(x)]);
}

void StreamedBitmap::prefetchRow(int y) const {
    // The processor's own prefetching follows a row within a page but stops at each page's end,
    // and a bottom-up file's next row lies below this one: asked for now, the next row's bytes
    // come in while this row is converted and written, instead of stalling its decoding.
    const unsigned char* row = storedRow(y);
    for (std::size_t at = 0; at < m_layout.stride; at += 64) {
        __builtin_prefetch(row + at);
    }
}

void StreamedBitmap::readNextRow(int y, quadrino::ColorValue* out) const {
    const std::size_t offset = offsetOfRow(y);
    m_window.reading(offset, offset + m_layout.stride);
    if (m_decoder.isTrueColor()) {
        m_decoder.decodeColorValues(storedRow(y), out);
    } else {
        m_decoder.decode(storedRow(y), m_pixels.data());
        // A bitmap's alpha is not relied on, as in the window: every pixel is its plain colour.
        colorValuesOf(m_pixels.data(), m_layout.width, out);
    }
    if (y + 1 < m_layout.height) {
        prefetchRow(y + 1);
    }
}

} // namespace pictures
