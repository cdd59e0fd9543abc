// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/support/LossyComparison.h"

#include "conversion/Conversions.h"
#include "tests/conversion/CompactMarkupGrid.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace fuzzing {

namespace {

using quadrino::ColorValue;

// Colours a byte apart and colours far apart, so that rectangles both merge and stop: the low six
// bits pick one of 64 colours, and a byte whose top bits are 0 is the background (or a hole).
ColorValue pixelOf(std::uint8_t value, ColorValue background) {
    // Values 0 to 63 land here, so a quarter of the byte values give background pixels.
    if ((value >> 6) == 0) {
        return background;
    }
    // Red reaches at most 212, so with the white background no painted pixel can equal it. For
    // example, 0x55 gives red 204, green 104 and blue 62, packed with red in the low byte as
    // 0x3E68CC.
    const unsigned red = 200 + (value & 3u) * 4;
    const unsigned green = 100 + ((value >> 2) & 3u) * 4;
    const unsigned blue = ((value >> 4) & 3u) * 60 + (value >> 6) * 2;
    return red | green << 8 | blue << 16;
}

// Returns the markup as its own string, since the buffer ends with the call, and replaces reduced
// with this conversion's result, so reduced describes only the latest call.
std::string markupOf(const quadrino::Picture& picture, const quadrino::ConversionRequest& request,
                     std::optional<quadrino::ReducedPicture>& reduced) {
    quadrino::OutputBuffer buffer;
    reduced = quadrino::convert(picture, request, buffer);
    return std::string(buffer.savedText());
}

} // namespace

std::string lossyDifference(std::span<const std::uint8_t> bytes) {
    // Five bytes steer the request: width, height, flags, tolerance and budget. Pixels start at
    // the sixth.
    if (bytes.size() < 5) {
        return {};
    }
    const int width = bytes[0] % 16 + 1;
    const int height = bytes[1] % 16 + 1;
    const bool noBackground = (bytes[2] & 1u) != 0;
    const ColorValue background = noBackground ? quadrino::noBackground : 0xFFFFFF;
    quadrino::LossyCompact lossy;
    if ((bytes[2] & 2u) != 0) {
        lossy.tolerance = std::min(bytes[3] * 0.4, quadrino::maxTolerance);
    }
    // A request without a tolerance gets a budget even when its flag is clear, so at least one
    // limit is set. The budget runs from 40 to 4120 bytes.
    if ((bytes[2] & 4u) != 0 || !lossy.tolerance) {
        lossy.maxBytes = 40 + bytes[4] * 16;
    }
    std::vector<ColorValue> pixels;
    for (std::size_t i = 0; i < static_cast<std::size_t>(width * height); ++i) {
        // Pixels past the end of the input take 0xFF, a painted colour, so a short input still
        // fills the whole picture.
        pixels.push_back(pixelOf(5 + i < bytes.size() ? bytes[5 + i] : 0xFF, background));
    }
    const quadrino::MemoryPicture picture(width, height, pixels);

    quadrino::ConversionRequest request{.mode = quadrino::Mode::Compact};
    request.background =
        noBackground ? quadrino::Background::none() : quadrino::Background::color(background);
    std::optional<quadrino::ReducedPicture> reduced;
    // Kept as the reference for both the tolerance 0 check and the later check of a budget that
    // the exact table fits.
    const std::string exact = markupOf(picture, request, reduced);
    request.lossy = quadrino::LossyCompact{.tolerance = 0.0};
    if (markupOf(picture, request, reduced) != exact) {
        return "tolerance 0 does not write the exact table";
    }

    request.lossy = lossy;
    std::string markup;
    try {
        markup = markupOf(picture, request, reduced);
    } catch (const quadrino::ConversionError& error) {
        const quadrino::RequestProblem& problem = error.problem();
        // A refusal passes only when a budget was asked for and the smallest size reported is
        // above it.
        if (problem.kind != quadrino::RequestProblem::Kind::BudgetUnreachable || !lossy.maxBytes ||
            problem.smallestBytes <= *lossy.maxBytes) {
            return std::string("refused: ") + error.what();
        }
        return {};
    }
    if (!reduced) {
        return "no reduced picture returned";
    }
    if (reduced->bytes != static_cast<std::int64_t>(markup.size())) {
        return "reported " + std::to_string(reduced->bytes) + " bytes, wrote " +
               std::to_string(markup.size());
    }
    if (lossy.maxBytes && reduced->bytes > *lossy.maxBytes) {
        return "over the budget";
    }
    // The exact table is the answer wherever it fits, whatever its cells foretold.
    if (lossy.maxBytes && static_cast<std::int64_t>(exact.size()) <= *lossy.maxBytes &&
        (markup != exact || reduced->tolerance != 0.0)) {
        return "the exact table fits the budget but was not written";
    }
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Compares membership in both directions: a painted pixel turned background fails just as
        // a background pixel turned painted does.
        if ((pixels[i] == background) != (reduced->pixels[i] == background)) {
            return "pixel " + std::to_string(i) + " joined or left the background";
        }
    }
    std::vector<ColorValue> shown;
    try {
        int shownWidth = 0;
        int shownHeight = 0;
        shown =
            quadrino::test::pixelsOf(quadrino::test::gridOf(markup), 1, shownWidth, shownHeight);
        if (shownWidth != width || shownHeight != height) {
            return "the table is not the picture's size";
        }
    } catch (const std::runtime_error& error) {
        return std::string("the markup does not read back: ") + error.what();
    }
    // Cells left unpainted read back as pageShows, while the reduced picture holds the
    // background's value there, so the two must be brought together before comparing.
    std::replace(shown.begin(), shown.end(), quadrino::test::pageShows, background);
    if (shown != reduced->pixels) {
        return "the table does not show the reduced picture";
    }
    // An empty string also comes back for input that is too short and for a justified refusal.
    return {};
}

} // namespace fuzzing
