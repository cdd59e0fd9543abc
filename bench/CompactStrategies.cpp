// SPDX-License-Identifier: GPL-2.0-or-later

// The compact table's ways of choosing rectangles, side by side: for each picture given, the
// bytes and the time of each strategy. Run from a Release build on the pictures of the size
// report (bench/compact-size-report.sh writes them):
//   build/release/bench/compact_strategies --background FFFFFF logo.png rose.png ...
// The background is given as RRGGBB, or "none" for none, as quadrino-convert takes it.

#include "conversion/CompactLayout.h"
#include "conversion/CompactRows.h"
#include "conversion/ConversionLines.h"
#include "conversion/OutputBuffer.h"
#include "pictures/ImageRows.h"
#include "tests/support/CellStrategies.h"

#include <chrono>
#include <cstdio>
#include <string>

#include <QImage>

namespace {

using quadrino::ColorValue;

} // namespace

int main(int argc, char* argv[]) {
    ColorValue background = 0xFFFFFF;
    int first = 1;
    if (argc > 2 && std::string(argv[1]) == "--background") {
        const std::string text = argv[2];
        if (text == "none") {
            background = quadrino::noBackground;
        } else {
            const unsigned long html = std::stoul(text, nullptr, 16);
            background = ((html >> 16) & 0xFFu) | (html & 0xFF00u) | (html & 0xFFu) << 16;
        }
        first = 3;
    }
    const auto strategies = quadrino::test::everyCellChooser();
    std::printf("%-28s", "picture");
    for (const auto& [choose, name] : strategies) {
        std::printf(" %16s %8s", name, "ms");
    }
    std::printf("\n");
    for (int i = first; i < argc; ++i) {
        const QImage image(argv[i]);
        if (image.isNull()) {
            std::fprintf(stderr, "%s: cannot be read\n", argv[i]);
            return 1;
        }
        // Transparent pixels take the background's value, as quadrino-convert reads them.
        const pictures::ImageRows picture(image, image.hasAlphaChannel()
                                                     ? pictures::ImageRows::HoleValue(background)
                                                     : std::nullopt);
        std::string name = argv[i];
        name = name.substr(name.find_last_of('/') + 1);
        std::printf("%-28s", name.c_str());
        for (const auto& [choose, label] : strategies) {
            quadrino::OutputBuffer buffer;
            const auto start = std::chrono::steady_clock::now();
            quadrino::detail::writeCompactLines(
                quadrino::layOutCompactTable(quadrino::CompactRows(picture, background), 1, choose),
                buffer);
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            std::printf(" %16zu %8.1f", buffer.savedText().size(), took.count());
        }
        std::printf("\n");
    }
    return 0;
}
