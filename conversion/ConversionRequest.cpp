// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/ConversionRequest.h"

#include "conversion/ColorText.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>

namespace quadrino {

namespace {

// modeName() and modeNamed() both search this one table, so the two directions cannot disagree. A
// new Mode needs a row here and a larger array size; without its row modeName() returns an empty
// view for it.
constexpr std::array<std::pair<Mode, std::string_view>, 4> modeNames = {{
    {Mode::Table, "table"},
    {Mode::StyleSheet, "style-sheet"},
    {Mode::Frame, "frame"},
    {Mode::Compact, "compact"},
}};

// The shortest text that reads back as the same double, e.g. "2.5" or "nan".
std::string shortestText(double value) {
    // The longest shortest form of a double takes 24 characters, as in "-2.2250738585072014e-308",
    // so 32 leave room for every value.
    std::array<char, 32> text{};
#if defined(__EMSCRIPTEN__)
    // Emscripten's libc++ has no to_chars for doubles: the fewest significant digits that read
    // back as the value, in printf's %g form, which writes an exponent sooner than to_chars (150
    // is "1.5e+02"). Only a tolerance out of range is written so, which the page never sends.
    for (int digits = 1; digits <= 17; ++digits) {
        // For 2.5, one digit prints "2", which reads back as 2, and two digits print "2.5", which
        // ends the loop. Seventeen digits bring back any finite double; a NaN equals nothing, so
        // it runs through all the rounds and keeps the text of the last.
        std::snprintf(text.data(), text.size(), "%.*g", digits, value);
        if (std::strtod(text.data(), nullptr) == value) {
            break;
        }
    }
    return std::string(text.data());
#else
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    // std::to_chars writes no terminating zero, so the length has to come from result.ptr.
    return std::string(text.data(), result.ptr);
#endif
}

} // namespace

std::string_view modeName(Mode mode) {
    for (const auto& [named, name] : modeNames) {
        if (named == mode) {
            return name;
        }
    }
    // Reached only by a value that has no row in the table.
    return {};
}

std::optional<Mode> modeNamed(std::string_view name) {
    for (const auto& [mode, named] : modeNames) {
        // The match is exact and case-sensitive: "table" is found, "Table" is not.
        if (named == name) {
            return mode;
        }
    }
    return std::nullopt;
}

int randomClassNumber() {
    // Seeded from the clock on every call, so two conversions a moment apart draw different
    // numbers and their style sheets do not clash on one page.
    const auto ticks = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    // A seed_seq keeps only 32 bits of each element, so the tick count goes in as its low and high
    // halves; passed whole, its upper half would be lost.
    std::seed_seq seed{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
    std::mt19937 generator(seed);
    return std::uniform_int_distribution<int>(0, 99999)(generator);
}

std::string describe(const RequestProblem& problem) {
    // Each kind reads only the fields that checkRequest() or the budget search sets for it. Having
    // no default label lets a compiler warn when a new kind has no sentence here.
    switch (problem.kind) {
    case RequestProblem::Kind::EmptyPicture:
        return "Cannot convert a picture of " + integerText(problem.pictureWidth) + " x " +
               integerText(problem.pictureHeight) + " pixels: width and height must be at least 1";
    case RequestProblem::Kind::ScaleOutOfRange:
        return "Cannot scale by " + integerText(problem.scale) + ": the scale must be 1 to " +
               integerText(maxScale);
    case RequestProblem::Kind::PixelOutsidePicture:
        return "The background pixel " + integerText(problem.x) + "," + integerText(problem.y) +
               " lies outside the " + integerText(problem.pictureWidth) + " x " +
               integerText(problem.pictureHeight) + " picture";
    case RequestProblem::Kind::ToleranceOutOfRange:
        return "Cannot take a tolerance of " + shortestText(problem.tolerance) +
               ": it must be 0 to " + integerText(static_cast<int>(maxTolerance));
    case RequestProblem::Kind::BudgetOutOfRange:
        return "Cannot fit a table into " + std::to_string(problem.maxBytes) +
               " bytes: the budget must be at least 1 byte";
    case RequestProblem::Kind::TooLargeForLossy:
        return "Cannot reduce a picture of " + integerText(problem.pictureWidth) + " x " +
               integerText(problem.pictureHeight) + " pixels: a lossy table takes at most " +
               std::to_string(maxLossyPixels) + " pixels";
    case RequestProblem::Kind::BudgetUnreachable:
        return "Cannot fit the table into " + std::to_string(problem.maxBytes) +
               " bytes: the smallest it reaches is " + std::to_string(problem.smallestBytes) +
               " bytes";
    }
    // Only for a kind that is none of the enumerators, so that every path returns a text.
    return "Cannot convert the picture";
}

namespace {

// Sets what all problems share, the kind and the picture's size. The caller adds the fields its
// kind needs, and the others keep their default of 0.
RequestProblem problemWith(RequestProblem::Kind kind, const Picture& picture) {
    RequestProblem problem{kind};
    problem.pictureWidth = picture.width();
    problem.pictureHeight = picture.height();
    return problem;
}

std::optional<RequestProblem> pixelOutside(const Background& background, const Picture& picture) {
    // Colour and None backgrounds pass whatever the picture's size. A pixel counts from 0, so in a
    // 10 x 5 picture 9,4 is inside while 10,4 and 9,5 are outside.
    if (background.kind() != Background::Kind::Pixel ||
        (background.x() >= 0 && background.y() >= 0 && background.x() < picture.width() &&
         background.y() < picture.height())) {
        return std::nullopt;
    }
    RequestProblem problem = problemWith(RequestProblem::Kind::PixelOutsidePicture, picture);
    problem.x = background.x();
    problem.y = background.y();
    return problem;
}

} // namespace

// The checks run in a fixed order and the first failure is returned, so a request with several
// problems reports one. Scale, tolerance, pixel count and budget matter only to the compact table.
// BudgetUnreachable is not among the results, because finding it takes measuring tables, which
// means reading pixels.
std::optional<RequestProblem> checkRequest(const ConversionRequest& request,
                                           const Picture& picture) {
    // This comes first because an empty picture has no pixel inside it: a pixel background would
    // otherwise be reported as the problem instead of the size.
    if (picture.width() < 1 || picture.height() < 1) {
        return problemWith(RequestProblem::Kind::EmptyPicture, picture);
    }
    if (request.mode == Mode::Compact && (request.scale < 1 || request.scale > maxScale)) {
        RequestProblem problem = problemWith(RequestProblem::Kind::ScaleOutOfRange, picture);
        problem.scale = request.scale;
        return problem;
    }
    if (request.mode == Mode::Compact && request.lossy) {
        const LossyCompact& lossy = *request.lossy;
        // Written so that a NaN fails it too.
        if (lossy.tolerance && !(*lossy.tolerance >= 0.0 && *lossy.tolerance <= maxTolerance)) {
            RequestProblem problem =
                problemWith(RequestProblem::Kind::ToleranceOutOfRange, picture);
            problem.tolerance = *lossy.tolerance;
            return problem;
        }
        // Widened before multiplying, since 65536 x 65536 does not fit a 32-bit int. The limit
        // itself is allowed: 4096 x 4096 passes and 4097 x 4096 is refused.
        if (static_cast<std::int64_t>(picture.width()) * picture.height() > maxLossyPixels) {
            return problemWith(RequestProblem::Kind::TooLargeForLossy, picture);
        }
        // A missing budget passes, and so does a missing tolerance above; a budget of 0 or less is
        // refused.
        if (lossy.maxBytes && *lossy.maxBytes < 1) {
            RequestProblem problem = problemWith(RequestProblem::Kind::BudgetOutOfRange, picture);
            problem.maxBytes = *lossy.maxBytes;
            return problem;
        }
    }
    // The frame reads no pixel, so it has no use for the background's.
    if (request.mode == Mode::Frame) {
        return std::nullopt;
    }
    return pixelOutside(request.background, picture);
}

ColorValue backgroundColor(const ConversionRequest& request, const Picture& picture) {
    const Background& background = request.background;
    // Background::none() stores noBackground as its value, so this one return serves both Color
    // and None.
    if (background.kind() != Background::Kind::Pixel) {
        return background.value();
    }
    // Checked here as well, so a caller that has not run checkRequest() gets the same problem and
    // colorAt() is asked only for a pixel inside the picture.
    if (const std::optional<RequestProblem> problem = pixelOutside(background, picture)) {
        throw ConversionError(*problem);
    }
    return picture.colorAt(background.x(), background.y());
}

} // namespace quadrino
