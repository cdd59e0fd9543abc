// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/OpenPicture.h"

#include "pictures/PictureContents.h"
#include "pictures/StreamedRows.h"
#include "pictures/bitmap/BitmapContents.h"
#include "pictures/bitmap/BitmapReader.h"
#include "pictures/netpbm/NetpbmContents.h"
#include "pictures/netpbm/NetpbmReader.h"
#include "pictures/png/PngReader.h"

#include <optional>
#include <utility>

namespace pictures {

namespace {

// Enough to tell every format apart; the file's other bytes are read only as they are needed.
constexpr std::size_t formatBytes = 64;

PictureFormat formatOf(const PictureInput& input) {
    return pictureFormatOf(input.head(formatBytes));
}

// Which pictures give rows, the one place that says so. Our own readers give them, through the
// same reader as the picture decoded whole: bitmaps of every kind and raw Netpbm; PNG gives them
// through libpng. These give none and are decoded whole:
// - GIF, JPEG, WebP and TIFF: Qt's readers hand out finished images only;
// - icons, whose image is chosen among several, and metafiles, drawn by the contained renderer;
// - plain (text) Netpbm, whose rows have no fixed place in the file, and a Netpbm header longer
//   than the bytes read ahead of it;
// - interlaced PNG, whose rows only come together in the last pass, and 16-bit RGB PNG with a
//   tRNS colour, whose samples Qt's reader scrambles, so that rows from libpng would not match
//   the picture decoded whole.
// A PNG decoded whole is Qt's decoding, not PngReader's: the two word damage differently (for a
// bad checksum libpng says "IDAT: CRC error" where Qt says "Unable to read image data"), and
// Qt's pixels of a 16-bit RGB PNG with a tRNS colour are not the file's, so handing the whole
// picture to PngReader would change what the command line prints for those files.
std::unique_ptr<StreamedPicture> streamedAs(PictureFormat format,
                                            std::shared_ptr<const PictureInput> input) {
    switch (format) {
    case PictureFormat::Bitmap: {
        auto reader = std::make_unique<BitmapReader>(*input, validBitmapLayout(*input));
        return std::make_unique<StreamedRows>(std::move(input), std::move(reader), false);
    }
    case PictureFormat::Png: {
        auto reader = std::make_unique<PngReader>(*input);
        if (reader->interlaced() || !reader->readAsQtReads()) {
            return nullptr;
        }
        const bool holes = reader->hasAlpha();
        return std::make_unique<StreamedRows>(std::move(input), std::move(reader), holes);
    }
    case PictureFormat::Netpbm: {
        const std::optional<NetpbmHeader> header = netpbmHeaderOf(*input);
        if (!header || header->layout.plain) {
            return nullptr;
        }
        auto reader = std::make_unique<NetpbmReader>(*input, *header);
        const bool holes = reader->hasAlpha();
        return std::make_unique<StreamedRows>(std::move(input), std::move(reader), holes);
    }
    default:
        return nullptr;
    }
}

} // namespace

OpenedPicture openPicture(std::shared_ptr<const PictureInput> input,
                          const ContentsOptions& options) {
    OpenedPicture opened;
    opened.format = formatOf(*input);
    opened.streamed = streamedAs(opened.format, input);
    if (!opened.streamed) {
        opened.decoded = decodePictureContents(input->bytes(), opened.format, options);
    }
    return opened;
}

std::unique_ptr<StreamedPicture> openStreamedPicture(std::shared_ptr<const PictureInput> input) {
    const PictureFormat format = formatOf(*input);
    return streamedAs(format, std::move(input));
}

} // namespace pictures
