// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/Conversions.h"

#include "conversion/ColorText.h"
#include "conversion/ConversionLines.h"
#include "conversion/ConversionSteps.h"

#include <chrono>
#include <cstdint>
#include <random>

namespace quadrino {

namespace detail {

void checkPictureSize(const Picture& picture) {
    if (picture.width() < 1 || picture.height() < 1) {
        throw ConversionError("Cannot convert a picture of " + integerText(picture.width()) +
                              " x " + integerText(picture.height()) +
                              " pixels: width and height must be at least 1");
    }
}

void checkScale(int scale) {
    if (scale < 1 || scale > maxScale) {
        throw ConversionError("Cannot scale by " + integerText(scale) +
                              ": the scale must be 1 to " + integerText(maxScale));
    }
}

std::string tableOpening(const Picture& picture, std::string_view attributes) {
    std::string line = "<table width=" + integerText(picture.width()) +
                       " height=" + integerText(picture.height()) +
                       " border=0 cellspacing=0 cellpadding=0";
    line += attributes;
    line += '>';
    return line;
}

} // namespace detail

int randomClassNumber() {
    // Seeded from the clock on every call, so two conversions a moment apart draw different
    // numbers and their style sheets do not clash on one page.
    const auto ticks = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    std::seed_seq seed{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
    std::mt19937 generator(seed);
    return std::uniform_int_distribution<int>(0, 99999)(generator);
}

// Into a buffer: emptied once the input has passed its checks, trimmed to its text afterwards.

void convertToTable(const Picture& picture, ColorValue background, bool vertical, bool horizontal,
                    OutputBuffer& buffer) {
    detail::checkPictureSize(picture);
    buffer.clear();
    detail::writeTableLines(picture, background, vertical, horizontal, buffer);
    buffer.shrinkToFit();
}

void convertToStyledTable(const Picture& picture, ColorValue background, bool vertical,
                          OutputBuffer& buffer, const ClassNumberSource& classNumber) {
    detail::checkPictureSize(picture);
    const int number = classNumber();
    buffer.clear();
    detail::writeStyledTableLines(picture, background, vertical, number, buffer);
    buffer.shrinkToFit();
}

void convertToFrame(const Picture& picture, OutputBuffer& buffer) {
    detail::checkPictureSize(picture);
    buffer.clear();
    detail::writeFrameLines(picture, buffer);
    buffer.shrinkToFit();
}

void convertToCompactTable(const Picture& picture, ColorValue background, int scale,
                           OutputBuffer& buffer) {
    detail::checkPictureSize(picture);
    detail::checkScale(scale);
    buffer.clear();
    detail::writeCompactLines(picture, background, scale, chosenCellStrategy, buffer);
    buffer.shrinkToFit();
}

// Through a writer: finished at the end, so every byte has reached the sink on return.

void convertToTable(const Picture& picture, ColorValue background, bool vertical, bool horizontal,
                    LineWriter& writer) {
    detail::checkPictureSize(picture);
    detail::writeTableLines(picture, background, vertical, horizontal, writer);
    writer.finish();
}

void convertToStyledTable(const Picture& picture, ColorValue background, bool vertical,
                          LineWriter& writer, const ClassNumberSource& classNumber) {
    detail::checkPictureSize(picture);
    detail::writeStyledTableLines(picture, background, vertical, classNumber(), writer);
    writer.finish();
}

void convertToFrame(const Picture& picture, LineWriter& writer) {
    detail::checkPictureSize(picture);
    detail::writeFrameLines(picture, writer);
    writer.finish();
}

void convertToCompactTable(const Picture& picture, ColorValue background, int scale,
                           LineWriter& writer) {
    detail::checkPictureSize(picture);
    detail::checkScale(scale);
    detail::writeCompactLines(picture, background, scale, chosenCellStrategy, writer);
    writer.finish();
}

} // namespace quadrino
