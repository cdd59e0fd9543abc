// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"
#include "pictures/bitmap/BitmapHeader.h"

#include <cstdint>
#include <vector>

#include <QRgb>

namespace pictures {

// Turns one row of an uncompressed bitmap, as stored in the file, into 32-bit pixels. The one
// reader of bitmaps (BitmapReader) decodes every such row through it, for the whole picture and
// the streamed one alike.
class BitmapRowDecoder {
public:
    // layout must be one that parseBitmapHeader accepted, with compression None or BitFields.
    explicit BitmapRowDecoder(const BitmapLayout& layout);

    // Writes width pixels from the row's stored bytes (at least layout.stride of them).
    void decode(const unsigned char* stored, QRgb* out) const;

    // True for 24-bit pixels and 32-bit ones without masks, which decodeColorValues reads.
    bool isTrueColor() const { return !m_bitFields && m_bitCount > 8; }

    // Writes width colour values from a true colour row's stored bytes: the same colours decode()
    // gives, without the trip through QRgb, for the streamed reader of the largest pictures.
    void decodeColorValues(const unsigned char* stored, quadrino::ColorValue* out) const;

private:
    // One channel of a bit field pixel: where it sits and a table from its raw value to 0-255.
    struct Channel {
        std::uint32_t mask = 0;
        int shift = 0;
        int dropped = 0;
        std::vector<unsigned char> levels;

        explicit Channel(std::uint32_t channelMask);
        int value(std::uint32_t pixel) const {
            return mask == 0 ? 0 : levels[((pixel & mask) >> shift) >> dropped];
        }
    };

    void decodeIndexed(const unsigned char* stored, QRgb* out) const;
    void decodeBitFields(const unsigned char* stored, QRgb* out) const;
    void decodeTrueColor(const unsigned char* stored, QRgb* out) const;

    int m_width;
    int m_bitCount;
    bool m_bitFields;
    std::vector<QRgb> m_palette; // padded to 2^bitCount entries for indexed rows
    std::vector<Channel> m_channels;
    std::uint32_t m_alphaMask = 0;
};

// The palette padded to 2^bitCount entries: indices past the file's palette read as black.
std::vector<QRgb> paddedPaletteOf(const BitmapLayout& layout);

} // namespace pictures
