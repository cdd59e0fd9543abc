// SPDX-License-Identifier: GPL-2.0-or-later

// How far a second picture strays from a first of the same size, in CIEDE2000 over the pixels of
// the first that are not the background: the mean and the 99th percentile (nearest rank), as
// quadrino-convert --size reports them for its lossy compact table. bench/rate-distortion-report.sh
// measures the colour-reduced pictures it compares against with it.
//
//   build/release/bench/color_error [--background RRGGBB|none] ORIGINAL CHANGED
//
// Prints "mean=M p99=P painted=N". Transparent pixels read as the background, as quadrino-convert
// reads them.

#include "conversion/ColorDifference.h"
#include "conversion/Picture.h"
#include "pictures/ImageRows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

namespace {

using quadrino::ColorValue;

std::optional<ColorValue> parseBackground(const std::string& text) {
    if (text == "none") {
        return quadrino::noBackground;
    }
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return std::nullopt;
    }
    // RRGGBB as HTML writes it; a colour value keeps red in its low byte.
    const unsigned long html = std::stoul(text, nullptr, 16);
    return static_cast<ColorValue>(((html >> 16) & 0xFFu) | (html & 0xFF00u) |
                                   (html & 0xFFu) << 16);
}

std::vector<ColorValue> pixelsOf(const QImage& image, ColorValue background) {
    return quadrino::allPixels(pictures::ImageRows(
        image,
        image.hasAlphaChannel() ? pictures::ImageRows::HoleValue(background) : std::nullopt));
}

int usage() {
    std::fprintf(stderr, "usage: color_error [--background RRGGBB|none] ORIGINAL CHANGED\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    ColorValue background = 0xFFFFFF;
    int first = 1;
    if (argc > 1 && std::string(argv[1]) == "--background") {
        const auto parsed = argc > 2 ? parseBackground(argv[2]) : std::nullopt;
        if (!parsed) {
            return usage();
        }
        background = *parsed;
        first = 3;
    }
    if (argc - first != 2) {
        return usage();
    }
    const QImage original(argv[first]);
    const QImage changed(argv[first + 1]);
    for (int i = 0; i < 2; ++i) {
        if ((i == 0 ? original : changed).isNull()) {
            std::fprintf(stderr, "%s: cannot be read\n", argv[first + i]);
            return 1;
        }
    }
    if (original.size() != changed.size()) {
        std::fprintf(stderr, "%s is %d x %d, %s %d x %d: not the same size\n", argv[first],
                     original.width(), original.height(), argv[first + 1], changed.width(),
                     changed.height());
        return 1;
    }

    const std::vector<ColorValue> from = pixelsOf(original, background);
    const std::vector<ColorValue> to = pixelsOf(changed, background);
    std::vector<double> differences;
    differences.reserve(from.size());
    double total = 0.0;
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (from[i] == background) {
            continue;
        }
        const double difference =
            from[i] == to[i]
                ? 0.0
                : quadrino::colorDifference(quadrino::labOf(from[i]), quadrino::labOf(to[i]));
        total += difference;
        differences.push_back(difference);
    }
    double mean = 0.0;
    double percentile99 = 0.0;
    if (!differences.empty()) {
        mean = total / static_cast<double>(differences.size());
        const auto rank =
            static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(differences.size()))) - 1;
        std::nth_element(differences.begin(),
                         differences.begin() + static_cast<std::ptrdiff_t>(rank),
                         differences.end());
        percentile99 = differences[rank];
    }
    std::printf("mean=%.2f p99=%.2f painted=%zu\n", mean, percentile99, differences.size());
    return 0;
}
