// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/fidelity/RegionComparison.h"

#include "tests/fidelity/WrapperPage.h"

#include <QColor>

namespace fidelity {
namespace {

// Walks the picture's rectangle widened by one pixel on every side and checks each screenshot
// pixel against the colour a page should show there. The picture supplies the expected colour one
// row at a time, and the page colour stands in on the ring and on background pixels. Every
// mismatch is counted, but only the first five, in row order, are put into words.
constexpr std::size_t maxSamples = 5;

// QRgb keeps red in the high colour byte and ColorValue keeps it in the low one, so the channels
// are repacked: red 0x1E, green 0x3C, blue 0x5A give 0x5A3C1E. Alpha is dropped.
quadrino::ColorValue colorValueAt(const QImage& image, int x, int y) {
    const QRgb rgb = image.pixel(x, y);
    return static_cast<quadrino::ColorValue>(qRed(rgb)) |
           static_cast<quadrino::ColorValue>(qGreen(rgb)) << 8 |
           static_cast<quadrino::ColorValue>(qBlue(rgb)) << 16;
}

} // namespace

RegionDifference compareRegion(const QImage& screenshot, Place place,
                               const quadrino::Picture& picture, quadrino::ColorValue background,
                               quadrino::ColorValue page) {
    RegionDifference result;
    const int width = picture.width();
    const int height = picture.height();
    std::vector<quadrino::ColorValue> row(static_cast<std::size_t>(width));
    for (int y = -1; y <= height; ++y) {
        const bool inPictureRows = y >= 0 && y < height;
        if (inPictureRows) {
            picture.readRow(y, row.data());
        }
        for (int x = -1; x <= width; ++x) {
            quadrino::ColorValue expected = page;
            // The range tests must come first: on the ring x can be -1, which would be a huge
            // index after the cast, and on ring rows the buffer holds no matching row.
            if (inPictureRows && x >= 0 && x < width &&
                row[static_cast<std::size_t>(x)] != background) {
                expected = row[static_cast<std::size_t>(x)];
            }
            const int shotX = place.left + x;
            const int shotY = place.top + y;
            ++result.compared;
            const bool inside = screenshot.valid(shotX, shotY);
            // The 0 is only a placeholder, equal to black. Testing inside again below keeps it
            // from matching a black expected pixel.
            const quadrino::ColorValue got = inside ? colorValueAt(screenshot, shotX, shotY) : 0;
            if (inside && got == expected) {
                continue;
            }
            ++result.differing;
            if (result.samples.size() < maxSamples) {
                std::string sample = "(";
                sample += std::to_string(x);
                sample += ", ";
                sample += std::to_string(y);
                sample += ") expected ";
                sample += cssColor(expected);
                sample += " got ";
                sample += inside ? cssColor(got) : "nothing (outside the window)";
                result.samples.push_back(std::move(sample));
            }
        }
    }
    return result;
}

} // namespace fidelity
