// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/PictureInput.h"
#include "pictures/StreamedPicture.h"
#include "pictures/bitmap/BitmapHeader.h"
#include "pictures/bitmap/BitmapReader.h"

#include <memory>

namespace pictures {

// A bitmap read a row at a time from its file through its BitmapReader, uncompressed, bit field,
// RLE8 or RLE4 alike. An RLE bitmap's codes are all checked when it is opened, so a damaged
// stream is refused before any row is given out.
class StreamedBitmap final : public StreamedPicture {
public:
    // layout is what validBitmapLayout gave for input's bytes. Throws pictures::PictureError, with
    // the whole-picture decoder's words, for damaged RLE codes.
    StreamedBitmap(std::shared_ptr<const PictureInput> input, BitmapLayout layout);

    quadrino::ColorValue colorAt(int x, int y) const override;

private:
    void readNextRow(int y, quadrino::ColorValue* out) const override;

    std::shared_ptr<const PictureInput> m_input;
    BitmapReader m_reader;
};

} // namespace pictures
