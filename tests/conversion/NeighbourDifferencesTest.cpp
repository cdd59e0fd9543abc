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

TEST(NeighbourDifferences, SharesCountDistinctPaintedNeighboursRightAndBelow) {
    constexpr ColorValue dark = 0x202020;
    constexpr ColorValue near = 0x242424;
    constexpr ColorValue red = 0x0000C0;
    // Pairs right and below of distinct painted colours: dark-near twice (a small difference),
    // near-red once (a large one). Equal neighbours and the page's pixels take no part.
    const Pixels pixels(3, 2, {dark, near, page, dark, near, red});
    const NeighbourDifferences differences = pixels.differences();
    const double small = distance(dark, near);
    const double large = distance(near, red);
    ASSERT_LT(2.0 * small, large / 2.0);

    EXPECT_DOUBLE_EQ(differences.shareOver(small / 2.0), 1.0);
    EXPECT_NEAR(differences.shareOver(2.0 * small), 1.0 / 3.0, 1e-12);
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
