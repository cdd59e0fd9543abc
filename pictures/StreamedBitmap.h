#pragma once

#include "pictures/BitmapHeader.h"
#include "pictures/BitmapRows.h"
#include "pictures/InputWindow.h"
#include "pictures/StreamedPicture.h"

#include <memory>
#include <vector>

namespace pictures {

// An uncompressed or bit field bitmap read a row at a time straight from its file, in whichever
// order its rows are stored (a bottom-up file from its end), the pages behind the reader given
// back as it goes.
class StreamedBitmap final : public StreamedPicture {
public:
    // layout is what validBitmapLayout gave for input's bytes, and BitmapRowDecoder decodes it.
    StreamedBitmap(std::shared_ptr<const PictureInput> input, BitmapLayout layout);

    quadrino::ColorValue colorAt(int x, int y) const override;

private:
    void readNextRow(int y, quadrino::ColorValue* out) const override;
    const unsigned char* storedRow(int y) const;
    void prefetchRow(int y) const;
    std::size_t offsetOfRow(int y) const;

    std::shared_ptr<const PictureInput> m_input;
    BitmapLayout m_layout;
    BitmapRowDecoder m_decoder;
    mutable InputWindow m_window;
    mutable std::vector<QRgb> m_pixels;
};

} // namespace pictures
