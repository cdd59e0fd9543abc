// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/netpbm/NetpbmPixels.h"

#include <algorithm>

namespace pictures {

// Turns raster samples into rows of 32-bit pixels. NetpbmRowDecoder::decode pulls samples through
// NetpbmSamples, which moves a shared scanner forward, so rows and their samples must be taken in
// file order. Raw bitmap rows go through bitRow whole; other samples come one by one from next,
// which refuses those above maxval.
std::uint32_t NetpbmSamples::next() {
    std::uint32_t sample = 0;
    if (m_layout.plain) {
        m_scanner.skipSpaceAndComments();
        if (m_scanner.atEnd()) {
            m_scanner.fail("truncated");
        }
        if (m_layout.bits) {
            // Plain PBM digits need no separators.
            const unsigned char c = m_scanner.peek();
            if (c != '0' && c != '1') {
                m_scanner.fail("bad sample");
            }
            m_scanner.advance();
            return c == '0' ? 1 : 0;
        }
        const auto value = m_scanner.number();
        if (!value) {
            m_scanner.fail("bad sample");
        }
        if (*value > m_layout.maxval) {
            m_scanner.fail("sample above maxval");
        }
        return static_cast<std::uint32_t>(*value);
    }
    const int bytesPerSample = m_layout.maxval > 255 ? 2 : 1;
    for (int i = 0; i < bytesPerSample; ++i) {
        sample = sample << 8 | m_scanner.peek();
        m_scanner.advance();
    }
    if (sample > m_layout.maxval) {
        m_scanner.fail("sample above maxval");
    }
    return sample;
}

// Bits run from the highest down, and padding bits in the last byte are dropped: with width 3,
// byte 0xA0 (101 then zeros) gives 0, 1, 0. The inversion makes black 0. out must hold width
// samples.
void NetpbmSamples::bitRow(std::uint32_t* out, std::int64_t width) {
    for (std::int64_t x = 0; x < width; x += 8) {
        const unsigned char byte = m_scanner.peek();
        m_scanner.advance();
        for (std::int64_t bit = 0; bit < 8 && x + bit < width; ++bit) {
            out[x + bit] = (byte >> (7 - bit) & 1) != 0 ? 0 : 1;
        }
    }
}

// A non-empty m_bitRow is what marks a raw bitmap for decode. Bitmaps scale against 1, so their
// samples become 0 or 255.
NetpbmRowDecoder::NetpbmRowDecoder(const NetpbmLayout& layout)
    : m_layout(layout)
    , m_maxval(layout.bits ? 1 : layout.maxval)
    , m_bitRow(layout.bits && !layout.plain ? static_cast<std::size_t>(layout.width) : 0) {}

void NetpbmRowDecoder::decode(NetpbmSamples& samples, QRgb* out) {
    const auto width = static_cast<int>(m_layout.width);
    if (!m_bitRow.empty()) {
        samples.bitRow(m_bitRow.data(), width);
    }
    const bool alpha = hasAlpha(m_layout.channels);
    const bool rgb =
        m_layout.channels == NetpbmChannels::Rgb || m_layout.channels == NetpbmChannels::RgbAlpha;
    for (int x = 0; x < width; ++x) {
        std::uint32_t red = 0, green = 0, blue = 0, opacity = m_maxval;
        if (!m_bitRow.empty()) {
            red = green = blue = m_bitRow[static_cast<std::size_t>(x)];
        } else if (rgb) {
            red = samples.next();
            green = samples.next();
            blue = samples.next();
        } else {
            red = green = blue = samples.next();
        }
        if (alpha) {
            opacity = samples.next();
        }
        // A faint opacity stays visible: 100 of 65535 scales to 0 and is raised to 1, while a
        // stored 0 stays 0.
        const int opaqueness = opacity == 0 ? 0 : std::max(1, scaled(opacity));
        out[x] = qRgba(scaled(red), scaled(green), scaled(blue), opaqueness);
    }
}

} // namespace pictures
