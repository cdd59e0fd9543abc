// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/NeighbourDifferences.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace quadrino {
namespace {

constexpr ColorValue page = 0xFFFFFF;

struct Pixels {
    int width;
    int height;
    std::vector<ColorValue> colors;
    std::vector<UniformColor> uniform;

    Pixels(int w, int h, std::vector<ColorValue> values)
        : width(w)
        , height(h)
        , colors(std::move(values)) {
        for (const ColorValue color : colors) {
            uniform.push_back(uniformOf(labOf(color)));
        }
    }
    NeighbourDifferences differences() const {
        return NeighbourDifferences(width, height, colors.data(), uniform.data(), page);
    }
};

double distance(ColorValue first, ColorValue second) {
    return std::sqrt(squaredDistance(uniformOf(labOf(first)), uniformOf(labOf(second)))) /
           uniformPerCiede2000;
}

TEST(NeighbourDifferences, SharesCountDistinctPaintedNeighboursOfEveryOtherRow) {
    constexpr ColorValue dark = 0x202020;
    constexpr ColorValue near = 0x242424;
    constexpr ColorValue red = 0x0000C0;
    // Rows 0 and 2 count, each pixel with its right and lower neighbour: dark-near (a small
    // difference) in row 0 and near-red (a large one) in row 2. Equal neighbours and the page's
    // pixels take no part, and row 1's own pairs, a small and a large one, are not looked at.
    const Pixels pixels(3, 3, {dark, near, page, dark, near, red, near, red, red});
    const NeighbourDifferences differences = pixels.differences();
    const double small = distance(dark, near);
    const double large = distance(near, red);
    ASSERT_LT(2.0 * small, large / 2.0);

    EXPECT_DOUBLE_EQ(differences.shareOver(small / 2.0), 1.0);
    EXPECT_DOUBLE_EQ(differences.shareOver(2.0 * small), 0.5);
    EXPECT_EQ(differences.shareOver(2.0 * large), 0.0);
    // Read to a sixteenth of an octave: within 5 % of the differences themselves.
    EXPECT_NEAR(differences.toleranceForShare(0.5), small, 0.05 * small);
    EXPECT_NEAR(differences.toleranceForShare(0.0), large, 0.05 * large);
}

TEST(NeighbourDifferences, APictureOfOneColourOrOfPageHasNoShare) {
    for (const ColorValue color : {page, ColorValue{0x336699}}) {
        const Pixels pixels(4, 3, std::vector<ColorValue>(12, color));
        EXPECT_EQ(pixels.differences().shareOver(0.1), 0.0) << std::hex << color;
    }
}

} // namespace
} // namespace quadrino
