// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/bitmap/BitmapRows.h"

#include <bit>
#include <cstring>

namespace pictures {

BitmapRowDecoder::Channel::Channel(std::uint32_t channelMask)
    : mask(channelMask)
    , shift(channelMask == 0 ? 0 : std::countr_zero(channelMask)) {
    const int bits = std::popcount(channelMask);
    if (bits == 0) {
        return;
    }
    // Masks are contiguous and at most 32 bits wide; bits past the top 16 only carry precision
    // that 8-bit output cannot show, so the table indexes the top 16 of them. Every channel spans
    // 0-255 with rounding (Qt shifts instead, so a 5-bit 31 would become 248).
    dropped = bits > 16 ? bits - 16 : 0;
    const std::uint64_t maxValue = (std::uint64_t{1} << bits) - 1;
    const std::uint64_t entries = std::uint64_t{1} << (bits - dropped);
    levels.resize(entries);
    for (std::uint64_t v = 0; v < entries; ++v) {
        const std::uint64_t raw = v << dropped;
        levels[v] = static_cast<unsigned char>((raw * 255 + maxValue / 2) / maxValue);
    }
}

std::vector<QRgb> paddedPaletteOf(const BitmapLayout& layout) {
    std::vector<QRgb> colors(layout.palette.begin(), layout.palette.end());
    colors.resize(std::size_t{1} << layout.bitCount, qRgb(0, 0, 0));
    return colors;
}

BitmapRowDecoder::BitmapRowDecoder(const BitmapLayout& layout)
    : m_width(layout.width)
    , m_bitCount(layout.bitCount)
    , m_bitFields(layout.compression == BitmapCompression::BitFields) {
    if (m_bitFields) {
        for (const std::uint32_t mask : layout.masks) {
            m_channels.emplace_back(mask);
        }
        m_alphaMask = layout.masks[3];
    } else if (m_bitCount <= 8) {
        m_palette = paddedPaletteOf(layout);
    }
}

void BitmapRowDecoder::decode(const unsigned char* stored, QRgb* out) const {
    if (m_bitFields) {
        decodeBitFields(stored, out);
    } else if (m_bitCount <= 8) {
        decodeIndexed(stored, out);
    } else {
        decodeTrueColor(stored, out);
    }
}

void BitmapRowDecoder::decodeIndexed(const unsigned char* stored, QRgb* out) const {
    const QRgb* colors = m_palette.data();
    const int bits = m_bitCount;
    const unsigned lowBits = (1u << bits) - 1;
    int x = 0;
    for (const unsigned char* byte = stored; x < m_width; ++byte) {
        // The leftmost pixel sits in the highest bits of its byte.
        for (int shift = 8 - bits; shift >= 0 && x < m_width; shift -= bits, ++x) {
            out[x] = colors[(*byte >> shift) & lowBits];
        }
    }
}

void BitmapRowDecoder::decodeBitFields(const unsigned char* stored, QRgb* out) const {
    const Channel& red = m_channels[0];
    const Channel& green = m_channels[1];
    const Channel& blue = m_channels[2];
    const Channel& alpha = m_channels[3];
    const bool wide = m_bitCount == 32;
    for (int x = 0; x < m_width; ++x) {
        const unsigned char* p = stored + static_cast<std::size_t>(x) * (wide ? 4 : 2);
        std::uint32_t pixel = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8;
        if (wide) {
            pixel |= std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
        }
        // A transparent pixel keeps the colour stored in it: that is what reading it gives.
        out[x] = qRgba(red.value(pixel), green.value(pixel), blue.value(pixel),
                       m_alphaMask != 0 ? alpha.value(pixel) : 255);
    }
}

// 24-bit pixels and 32-bit ones without masks are blue, green, red (and a fourth byte that is
// never a colour). Qt's reader gives these exact values too; the comparison over bmpsuite in the
// tests holds the two together.
void BitmapRowDecoder::decodeTrueColor(const unsigned char* stored, QRgb* out) const {
    const std::size_t step = m_bitCount == 32 ? 4 : 3;
    for (int x = 0; x < m_width; ++x, stored += step) {
        out[x] = qRgb(stored[2], stored[1], stored[0]);
    }
}

void BitmapRowDecoder::decodeColorValues(const unsigned char* stored,
                                         quadrino::ColorValue* out) const {
    // Blue, green, red in the file and red, green, blue from the low byte up in a colour value:
    // one byte swap of the pixel's word, shifted down past the byte that is not a colour. A
    // 24-bit pixel's word takes the next pixel's first byte, so the last pixel, whose next byte
    // may lie past the end of the file, is read byte by byte.
    const std::size_t step = m_bitCount == 32 ? 4 : 3;
    const int wordSafe = step == 4 ? m_width : m_width - 1;
    int x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x < wordSafe; ++x, stored += step) {
            std::uint32_t word;
            std::memcpy(&word, stored, sizeof word);
            out[x] = __builtin_bswap32(word) >> 8;
        }
    }
    for (; x < m_width; ++x, stored += step) {
        out[x] = quadrino::ColorValue{stored[2]} | quadrino::ColorValue{stored[1]} << 8 |
                 quadrino::ColorValue{stored[0]} << 16;
    }
}

} // namespace pictures
