// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/support/StreamedBitmapComparison.h"

#include "pictures/ColorValueOf.h"
#include "pictures/OpenPicture.h"
#include "pictures/PictureContents.h"
#include "pictures/PictureError.h"
#include "pictures/PictureInput.h"
#include "pictures/bitmap/BitmapContents.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace fuzzing {

namespace {

// Headers may claim up to 16384 x 16384 pixels in a few bytes; decoding a gigabyte picture twice
// for each such input would leave no time for anything else. Larger pictures are left to the
// bitmap fuzzer.
constexpr std::int64_t largestPicture = std::int64_t{1} << 22;

} // namespace

std::string streamedBitmapDifference(std::span<const unsigned char> bytes) {
    if (pictures::pictureFormatOf(bytes) != pictures::PictureFormat::Bitmap) {
        return {};
    }
    std::optional<pictures::DecodedPicture> whole;
    std::string wholeError;
    try {
        const pictures::BitmapLayout layout = pictures::validBitmapLayout(bytes);
        if (std::int64_t{layout.width} * layout.height > largestPicture) {
            return {};
        }
        whole = pictures::decodePictureContents(bytes);
    } catch (const pictures::PictureError& error) {
        wholeError = error.what();
    }

    const auto input =
        std::make_shared<const pictures::PictureInput>(pictures::PictureInput::fromBytes(bytes));
    std::unique_ptr<pictures::StreamedPicture> streamed;
    try {
        streamed = pictures::openStreamedPicture(input);
    } catch (const pictures::PictureError& error) {
        if (whole) {
            return std::string("only streaming refuses: ") + error.what();
        }
        if (wholeError != error.what()) {
            return "refused as \"" + std::string(error.what()) + "\" and as \"" + wholeError + "\"";
        }
        return {};
    }
    if (!streamed) {
        return {}; // a layout decoded whole only
    }
    if (!whole) {
        return "only the whole decoder refuses: " + wholeError;
    }
    const QImage& image = whole->image;
    if (streamed->width() != image.width() || streamed->height() != image.height()) {
        return "sizes";
    }
    // Picked before the rows are read, as --background-at does.
    const int middleX = image.width() / 2;
    const int middleY = image.height() / 2;
    if (streamed->colorAt(middleX, middleY) !=
        pictures::colorValueOf(image.pixel(middleX, middleY))) {
        return "colorAt";
    }
    std::vector<quadrino::ColorValue> row(static_cast<std::size_t>(image.width()));
    for (int y = 0; y < image.height(); ++y) {
        streamed->readRow(y, row.data());
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (row[static_cast<std::size_t>(x)] != pictures::colorValueOf(pixels[x])) {
                return "pixel " + std::to_string(x) + ", " + std::to_string(y);
            }
        }
    }
    return {};
}

} // namespace fuzzing
