// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/support/StreamedComparison.h"

#include "conversion/ColorValue.h"
#include "pictures/ColorValueOf.h"
#include "pictures/ImageRows.h"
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

using pictures::PictureFormat;

// Headers may claim up to 16384 x 16384 pixels in a few bytes; decoding a gigabyte picture twice
// for each such input would leave no time for anything else. Larger pictures are left to the
// other fuzzers.
constexpr std::int64_t largestPicture = std::int64_t{1} << 22;

bool streams(PictureFormat format) {
    return format == PictureFormat::Bitmap || format == PictureFormat::Png ||
           format == PictureFormat::Netpbm;
}

// A bitmap's header is cheap to read without decoding; the other formats are sized by their
// streamed reader, which reads only the header when it opens.
bool tooLargeToCompare(std::span<const unsigned char> bytes, PictureFormat format) {
    std::int64_t pixels = 0;
    try {
        if (format == PictureFormat::Bitmap) {
            const pictures::BitmapLayout layout = pictures::validBitmapLayout(bytes);
            pixels = std::int64_t{layout.width} * layout.height;
        } else if (const auto streamed =
                       pictures::openStreamedPicture(std::make_shared<const pictures::PictureInput>(
                           pictures::PictureInput::fromBytes(bytes)))) {
            pixels = std::int64_t{streamed->width()} * streamed->height();
        }
    } catch (const pictures::PictureError&) {
        return false; // refused before any pixel: both ways are asked
    }
    return pixels > largestPicture;
}

} // namespace

std::string streamedDifference(std::span<const unsigned char> bytes) {
    const PictureFormat format = pictures::pictureFormatOf(bytes);
    if (!streams(format) || tooLargeToCompare(bytes, format)) {
        return {};
    }
    std::optional<pictures::DecodedPicture> whole;
    std::optional<pictures::PictureError> wholeError;
    try {
        whole = pictures::decodePictureContents(bytes);
    } catch (const pictures::PictureError& error) {
        wholeError = error;
    }

    const auto input =
        std::make_shared<const pictures::PictureInput>(pictures::PictureInput::fromBytes(bytes));
    std::unique_ptr<pictures::StreamedPicture> streamed;
    // libpng's reasons are not Qt's, so a PNG's refusals are held to their problem alone; our own
    // readers refuse in the same words both ways.
    const auto sameRefusal = [format](const pictures::PictureError& one,
                                      const pictures::PictureError& other) {
        return format == PictureFormat::Png ? one.problem() == other.problem()
                                            : std::string(one.what()) == other.what();
    };
    try {
        streamed = pictures::openStreamedPicture(input);
    } catch (const pictures::PictureError& error) {
        if (whole) {
            return std::string("only streaming refuses: ") + error.what();
        }
        if (!sameRefusal(error, *wholeError)) {
            return "refused as \"" + std::string(error.what()) + "\" and as \"" +
                   wholeError->what() + "\"";
        }
        return {};
    }
    if (!streamed) {
        return {}; // a picture decoded whole only
    }
    if (!whole) {
        // Damage past the headers is found by a streamed picture only when its rows get there.
        std::vector<quadrino::ColorValue> row(static_cast<std::size_t>(streamed->width()));
        try {
            for (int y = 0; y < streamed->height(); ++y) {
                streamed->readRow(y, row.data());
            }
        } catch (const pictures::PictureError& error) {
            if (!sameRefusal(error, *wholeError)) {
                return "refused as \"" + std::string(error.what()) + "\" and as \"" +
                       wholeError->what() + "\"";
            }
            return {};
        }
        return std::string("only the whole decoder refuses: ") + wholeError->what();
    }
    const QImage& image = whole->image;
    if (streamed->width() != image.width() || streamed->height() != image.height()) {
        return "sizes";
    }
    if (streamed->hasHoles() != whole->transparentHoles) {
        return "holes";
    }
    // Picked before the rows are read, as --background-at does.
    const int middleX = image.width() / 2;
    const int middleY = image.height() / 2;
    if (streamed->colorAt(middleX, middleY) !=
        pictures::colorValueOf(image.pixel(middleX, middleY))) {
        return "colorAt";
    }
    // Holes read as a value no colour has, so a hole on one side only shows as a pixel.
    streamed->setHoleValue(quadrino::noBackground);
    const pictures::ImageRows wholeRows(
        image, whole->transparentHoles ? pictures::ImageRows::HoleValue(quadrino::noBackground)
                                       : std::nullopt);
    std::vector<quadrino::ColorValue> row(static_cast<std::size_t>(image.width()));
    std::vector<quadrino::ColorValue> expected(row.size());
    for (int y = 0; y < image.height(); ++y) {
        try {
            streamed->readRow(y, row.data());
        } catch (const pictures::PictureError& error) {
            return "only streaming refuses, at row " + std::to_string(y) + ": " + error.what();
        }
        wholeRows.readRow(y, expected.data());
        for (std::size_t x = 0; x < row.size(); ++x) {
            if (row[x] != expected[x]) {
                return "pixel " + std::to_string(x) + ", " + std::to_string(y);
            }
        }
    }
    return {};
}

std::string streamedBitmapDifference(std::span<const unsigned char> bytes) {
    if (pictures::pictureFormatOf(bytes) != PictureFormat::Bitmap) {
        return {};
    }
    return streamedDifference(bytes);
}

} // namespace fuzzing
