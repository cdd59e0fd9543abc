// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/bitmap/BitmapReader.h"

#include "pictures/ColorValueOf.h"

#include <algorithm>
#include <utility>

namespace pictures {

namespace {

// Rows are copied in stretches of about this many bytes: few enough system calls, and a buffer
// small enough to stay in the processor's cache between the copy and the decoding.
constexpr std::size_t bufferBytes = std::size_t{256} << 10;

bool isRle(const BitmapLayout& layout) {
    return layout.compression == BitmapCompression::Rle8 ||
           layout.compression == BitmapCompression::Rle4;
}

bool hasAlphaMask(const BitmapLayout& layout) {
    return layout.compression == BitmapCompression::BitFields && layout.masks[3] != 0;
}

} // namespace

BitmapReader::BitmapReader(const PictureInput& file, BitmapLayout layout)
    : RowReader(layout.width, layout.height, hasAlphaMask(layout))
    , m_file(file)
    , m_layout(std::move(layout)) {
    if (isRle(m_layout)) {
        m_rle.emplace(m_file, m_layout);
        m_palette = paddedPaletteOf(m_layout);
        for (std::size_t i = 0; i < m_palette.size() && i < m_colors.size(); ++i) {
            m_colors[i] = colorValueOf(m_palette[i]);
        }
        m_indices.resize(static_cast<std::size_t>(m_layout.width));
    } else {
        m_decoder.emplace(m_layout);
    }
}

int BitmapReader::storedIndexOf(int y) const {
    return m_layout.topDown ? y : m_layout.height - 1 - y;
}

const unsigned char* BitmapReader::storedRow(int y) const {
    const int stored = storedIndexOf(y);
    if (stored < m_firstBuffered || stored >= m_firstBuffered + m_buffered) {
        const int perBuffer = static_cast<int>(std::max<std::size_t>(
            1, std::min<std::size_t>(bufferBytes / m_layout.stride, m_layout.height)));
        // The rows that come next in reading order: upwards in the file for a top-down bitmap,
        // downwards for a bottom-up one.
        m_firstBuffered = m_layout.topDown ? stored : std::max(0, stored - perBuffer + 1);
        m_buffered = m_layout.topDown ? std::min(perBuffer, m_layout.height - stored)
                                      : stored - m_firstBuffered + 1;
        m_bytes.resize(static_cast<std::size_t>(m_buffered) * m_layout.stride);
        m_file.copy(m_layout.pixelOffset +
                        static_cast<std::size_t>(m_firstBuffered) * m_layout.stride,
                    m_bytes.size(), m_bytes.data());
    }
    return m_bytes.data() + static_cast<std::size_t>(stored - m_firstBuffered) * m_layout.stride;
}

void BitmapReader::decodeRleRow(int y) const {
    // RLE rows are stored bottom row first.
    const int stored = m_layout.height - 1 - y;
    const std::size_t begin = m_rle->codesBegin(stored);
    m_bytes.resize(m_rle->codesEnd(stored) - begin);
    m_file.copy(begin, m_bytes.size(), m_bytes.data());
    m_rle->decode(stored, m_bytes, m_indices.data());
}

void BitmapReader::readRow(int y, QRgb* out) const {
    if (m_decoder) {
        m_decoder->decode(storedRow(y), out);
        return;
    }
    decodeRleRow(y);
    for (std::size_t x = 0; x < m_indices.size(); ++x) {
        // Opaque whatever alpha a palette entry holds.
        out[x] = m_palette[m_indices[x]] | 0xFF000000u;
    }
}

void BitmapReader::readColorValues(int y, quadrino::ColorValue* out) const {
    if (m_rle) {
        decodeRleRow(y);
        for (std::size_t x = 0; x < m_indices.size(); ++x) {
            out[x] = m_colors[m_indices[x]];
        }
        return;
    }
    if (m_decoder->isTrueColor()) {
        m_decoder->decodeColorValues(storedRow(y), out);
        return;
    }
    RowReader::readColorValues(y, out);
}

} // namespace pictures
