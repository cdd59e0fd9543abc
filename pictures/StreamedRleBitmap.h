#pragma once

#include "pictures/BitmapHeader.h"
#include "pictures/InputWindow.h"
#include "pictures/RleRows.h"
#include "pictures/StreamedPicture.h"

#include <array>
#include <memory>
#include <vector>

namespace pictures {

// An RLE8 or RLE4 bitmap read a row at a time. Opening it checks every code first (RleRows), so
// a damaged stream is refused before any row is given out; after that each row is decoded from
// its own codes, from the end of the file back to its start as the top row comes last, the
// pages behind the reader given back as it goes.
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
    mutable InputWindow m_window;
    mutable std::vector<unsigned char> m_indices;
};

} // namespace pictures
