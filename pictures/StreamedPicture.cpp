// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/StreamedPicture.h"

#include "pictures/BitmapContents.h"
#include "pictures/BitmapRows.h"
#include "pictures/PictureContents.h"
#include "pictures/StreamedBitmap.h"
#include "pictures/StreamedNetpbm.h"
#include "pictures/StreamedPng.h"
#include "pictures/StreamedRleBitmap.h"

#include <stdexcept>
#include <string>

namespace pictures {

StreamedPicture::StreamedPicture(int width, int height, bool holes)
    : Picture(width, height)
    , m_holes(holes) {}

void StreamedPicture::readRow(int y, quadrino::ColorValue* out) const {
    if (y != m_nextRow) {
        throw std::logic_error("streamed picture: row " + std::to_string(y) +
                               " asked for where row " + std::to_string(m_nextRow) +
                               " comes next; its rows are read once, top row first");
    }
    // Moved on before decoding: a row whose decoding failed cannot be asked for again, since the
    // decoder's state after a failure is of no use.
    ++m_nextRow;
    readNextRow(y, out);
}

std::unique_ptr<StreamedPicture> openStreamedPicture(std::shared_ptr<const PictureInput> input) {
    // Enough to tell every format apart; the file's other bytes are read only as rows need them.
    constexpr std::size_t formatBytes = 64;
    switch (pictureFormatOf(input->head(formatBytes))) {
    case PictureFormat::Bitmap: {
        BitmapLayout layout = validBitmapLayout(*input);
        if (layout.compression == BitmapCompression::Rle8 ||
            layout.compression == BitmapCompression::Rle4) {
            return std::make_unique<StreamedRleBitmap>(std::move(input), layout);
        }
        if (!BitmapRowDecoder::decodes(layout)) {
            return nullptr;
        }
        return std::make_unique<StreamedBitmap>(std::move(input), std::move(layout));
    }
    case PictureFormat::Png:
        return openStreamedPng(std::move(input));
    case PictureFormat::Netpbm:
        return openStreamedNetpbm(std::move(input));
    default:
        return nullptr;
    }
}

} // namespace pictures
