// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"
#include "pictures/PictureInput.h"
#include "pictures/RowReader.h"
#include "pictures/bitmap/BitmapHeader.h"
#include "pictures/bitmap/BitmapRows.h"
#include "pictures/bitmap/RleRows.h"

#include <array>
#include <optional>
#include <vector>

#include <QRgb>

namespace pictures {

// The RowReader of bitmaps: rows in display order. Uncompressed rows are copied out of the file a
// stretch at a time in the order the conversions read them (a bottom-up file from its end), so the
// file's pages never need to be resident; an RLE bitmap's codes are all checked when the reader is
// made (RleRows), then each row's codes are copied and decoded on their own.
//
// Qt's BMP reader is not used for pixels: it seeks only forwards to the pixel array, so an OS/2
// palette shorter than 2^bits shifts every pixel; it leaves indices past the palette and pixels
// that RLE deltas skip undefined (here black, and palette entry 0); and it scales an n-bit
// channel by shifting it left, so a 5-bit 31 becomes 248 (here every channel spans 0-255).
// Pixels carry alpha only from bit fields with an alpha mask.
class BitmapReader final : public RowReader {
public:
    // layout is what validBitmapLayout gave for the file's bytes; file must outlive the reader.
    // Throws the bitmap's Invalid pictures::PictureError for damaged RLE codes.
    BitmapReader(const PictureInput& file, BitmapLayout layout);

    void readRow(int y, QRgb* out) const override;
    void readColorValues(int y, quadrino::ColorValue* out) const override;

private:
    int storedIndexOf(int y) const;
    // Row y's stored bytes, copying the next stretch of rows in when needed.
    const unsigned char* storedRow(int y) const;
    // Decodes RLE row y into m_indices.
    void decodeRleRow(int y) const;

    const PictureInput& m_file;
    BitmapLayout m_layout;
    std::optional<BitmapRowDecoder> m_decoder; // uncompressed and bit field rows
    std::optional<RleRows> m_rle;              // RLE8 and RLE4 rows
    std::vector<QRgb> m_palette;               // padded, for RLE rows
    std::array<quadrino::ColorValue, 256> m_colors{};
    mutable std::vector<unsigned char> m_bytes; // stored rows, or one RLE row's codes
    mutable int m_firstBuffered = 0;
    mutable int m_buffered = 0;
    mutable std::vector<unsigned char> m_indices;
};

} // namespace pictures
