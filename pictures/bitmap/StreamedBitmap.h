// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/StreamedPicture.h"
#include "pictures/bitmap/BitmapHeader.h"
#include "pictures/bitmap/BitmapRows.h"

#include <memory>
#include <vector>

namespace pictures {

// An uncompressed or bit field bitmap read a row at a time from its file, in whichever order its
// rows are stored (a bottom-up file from its end). Rows are copied out of the file a few hundred
// kilobytes at a time into a buffer of their own, so the file's pages never need to be resident.
class StreamedBitmap final : public StreamedPicture {
public:
    // layout is what validBitmapLayout gave for input's bytes, and BitmapRowDecoder decodes it.
    StreamedBitmap(std::shared_ptr<const PictureInput> input, BitmapLayout layout);

    quadrino::ColorValue colorAt(int x, int y) const override;

private:
    void readNextRow(int y, quadrino::ColorValue* out) const override;
    int storedIndexOf(int y) const;
    std::size_t offsetOfStored(int stored) const;
    // Row y's stored bytes, from the buffer, copying the next stretch of rows in when needed.
    const unsigned char* bufferedRow(int y) const;

    std::shared_ptr<const PictureInput> m_input;
    BitmapLayout m_layout;
    BitmapRowDecoder m_decoder;
    mutable std::vector<QRgb> m_pixels;
    mutable std::vector<unsigned char> m_rows; // stored rows [m_firstBuffered, + m_buffered)
    mutable int m_firstBuffered = 0;
    mutable int m_buffered = 0;
};

} // namespace pictures
