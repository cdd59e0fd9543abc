// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/StreamedPicture.h"
#include "pictures/bitmap/BitmapHeader.h"
#include "pictures/bitmap/RleRows.h"

#include <array>
#include <memory>
#include <vector>

namespace pictures {

// An RLE8 or RLE4 bitmap read a row at a time. Opening it checks every code first (RleRows), so
// a damaged stream is refused before any row is given out; after that each row's codes are read
// from the file on their own and decoded, from the end of the file back to its start as the top
// row comes last.
class StreamedRleBitmap final : public StreamedPicture {
public:
    // layout is what validBitmapLayout gave for input's bytes, with RLE8 or RLE4 compression.
    // Throws pictures::PictureError, with the whole-picture decoder's words, for damaged codes.
    StreamedRleBitmap(std::shared_ptr<const PictureInput> input, const BitmapLayout& layout);

    quadrino::ColorValue colorAt(int x, int y) const override;

private:
    void readNextRow(int y, quadrino::ColorValue* out) const override;

    std::shared_ptr<const PictureInput> m_input;
    RleRows m_rows;
    std::array<quadrino::ColorValue, 256> m_colors{};
    // Decodes stored row (0 = bottom row) into m_indices.
    void decodeStored(int stored) const;

    mutable std::vector<unsigned char> m_codes;
    mutable std::vector<unsigned char> m_indices;
};

} // namespace pictures
