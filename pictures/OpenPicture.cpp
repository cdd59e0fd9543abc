// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/OpenPicture.h"

#include "pictures/PictureContents.h"
#include "pictures/StreamedRows.h"
#include "pictures/bitmap/BitmapContents.h"
#include "pictures/bitmap/BitmapReader.h"
#include "pictures/netpbm/NetpbmContents.h"
#include "pictures/netpbm/NetpbmReader.h"
#include "pictures/png/StreamedPng.h"

#include <optional>
#include <utility>

namespace pictures {

namespace {

// Enough to tell every format apart; the file's other bytes are read only as they are needed.
constexpr std::size_t formatBytes = 64;

PictureFormat formatOf(const PictureInput& input) {
    return pictureFormatOf(input.head(formatBytes));
}

// Every reader of ours gives rows but the icon's and the metafile's; Qt's readers (GIF, JPEG,
// WebP, TIFF, and PNG where libpng's rows would not match them) give whole pictures only.
std::unique_ptr<StreamedPicture> streamedAs(PictureFormat format,
                                            std::shared_ptr<const PictureInput> input) {
    switch (format) {
    case PictureFormat::Bitmap: {
        auto reader = std::make_unique<BitmapReader>(*input, validBitmapLayout(*input));
        return std::make_unique<StreamedRows>(std::move(input), std::move(reader), false);
    }
    case PictureFormat::Png:
        return openStreamedPng(std::move(input));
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
