// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/ColorDifference.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace quadrino {
namespace {

// Checks the colour arithmetic from three sides: CIEDE2000 differences against published results,
// conversions between sRGB and Lab against known values and by round trip, and distances in the
// DIN99o space against CIEDE2000. The first two give fixed reference points, and the last relies
// on labOf and colorDifference being right. The random tests use fixed seeds, so a failure comes
// back on the next run.
struct LabPair {
    LabColor first;
    LabColor second;
    double difference;
};

// Pairs from the test data Sharma, Wu and Dalal published with the formula: near-blue hues,
// greys whose a axis is stretched, hue angles across 0 and 180 degrees, and colours far apart.
const LabPair publishedPairs[] = {
    {{50.0f, 2.6772f, -79.7751f}, {50.0f, 0.0f, -82.7485f}, 2.0425},
    {{50.0f, 3.1571f, -77.2803f}, {50.0f, 0.0f, -82.7485f}, 2.8615},
    {{50.0f, 2.8361f, -74.0200f}, {50.0f, 0.0f, -82.7485f}, 3.4412},
    {{50.0f, -1.3802f, -84.2814f}, {50.0f, 0.0f, -82.7485f}, 1.0000},
    {{50.0f, 2.5f, 0.0f}, {50.0f, 3.1736f, 0.5854f}, 1.0000},
    {{50.0f, 2.5f, 0.0f}, {50.0f, 3.2972f, 0.0f}, 1.0000},
    {{50.0f, 2.5f, 0.0f}, {50.0f, 1.8634f, 0.5757f}, 1.0000},
    {{50.0f, 2.4900f, -0.0010f}, {50.0f, -2.4900f, 0.0009f}, 7.1792},
    {{50.0f, 2.5f, 0.0f}, {73.0f, 25.0f, -18.0f}, 27.1492},
    {{50.0f, 2.5f, 0.0f}, {61.0f, -5.0f, 29.0f}, 22.8977},
    {{50.0f, 2.5f, 0.0f}, {56.0f, -27.0f, -3.0f}, 31.9030},
    {{50.0f, 2.5f, 0.0f}, {58.0f, 24.0f, 15.0f}, 19.4535},
    {{60.2574f, -34.0099f, 36.2677f}, {60.4626f, -34.1751f, 39.4387f}, 1.2644},
    {{63.0109f, -31.0961f, -5.8663f}, {62.8187f, -29.7946f, -4.0864f}, 1.2630},
    {{35.0831f, -44.1164f, 3.7933f}, {35.0232f, -40.0716f, 1.5901f}, 1.8645},
    {{22.7233f, 20.0904f, -46.6940f}, {23.0331f, 14.9730f, -42.5619f}, 2.0373},
};

TEST(ColorDifference, MatchesThePublishedPairsBothWays) {
    for (const LabPair& pair : publishedPairs) {
        // The published differences are given to four decimals, which is why the tolerance is
        // 1e-4.
        EXPECT_NEAR(colorDifference(pair.first, pair.second), pair.difference, 1e-4)
            << pair.first.l << " " << pair.first.a << " " << pair.first.b;
        // The difference must not depend on which colour comes first, so the swapped pair has to
        // give the same number.
        EXPECT_NEAR(colorDifference(pair.second, pair.first), pair.difference, 1e-4);
    }
    // Equal colours must give exactly 0, with no rounding residue.
    EXPECT_EQ(colorDifference(labOf(0x336699), labOf(0x336699)), 0.0);
}

TEST(ColorDifference, LabOfSrgbPrimariesAndGreys) {
    struct Case {
        ColorValue color;
        LabColor lab;
    };
    // Red is in the lowest byte.
    const Case cases[] = {
        {0xFFFFFF, {100.0f, 0.0f, 0.0f}},
        {0x000000, {0.0f, 0.0f, 0.0f}},
        {0x0000FF, {53.2408f, 80.0925f, 67.2032f}},
        {0x00FF00, {87.7347f, -86.1827f, 83.1793f}},
        {0xFF0000, {32.2970f, 79.1875f, -107.8602f}},
        {0x777777, {50.0327f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        // The expected values are rounded to four decimals and stored as floats, so each axis is
        // compared within a small tolerance instead of for equality.
        const LabColor lab = labOf(c.color);
        EXPECT_NEAR(lab.l, c.lab.l, 2e-3) << std::hex << c.color;
        EXPECT_NEAR(lab.a, c.lab.a, 2e-3) << std::hex << c.color;
        EXPECT_NEAR(lab.b, c.lab.b, 2e-3) << std::hex << c.color;
    }
}

TEST(ColorDifference, EverySrgbColourComesBackFromItsLab) {
    // The standard fixes the output of mt19937 for a given seed, so the same 100000 of the
    // 16777216 colours are tried everywhere.
    std::mt19937 random(7);
    for (int i = 0; i < 100000; ++i) {
        // The mask clears the top byte. colorOfLab gives back three channels only, so a colour
        // with a top byte set could not compare equal.
        const ColorValue color = random() & 0xFFFFFFu;
        ASSERT_EQ(colorOfLab(labOf(color)), color) << std::hex << color;
    }
    // Outside the gamut each channel is clamped.
    EXPECT_EQ(colorOfLab({100.0f, 0.0f, -200.0f}) & 0xFF0000u, 0xFF0000u);
    // A lightness below zero must end at black and not wrap round to a bright channel.
    EXPECT_EQ(colorOfLab({-5.0f, 0.0f, 0.0f}), 0x000000u);
}

TEST(ColorDifference, Din99oComesBackAndTracksCiede2000) {
    std::mt19937 random(9);
    std::vector<double> ratios;
    for (int i = 0; i < 20000; ++i) {
        const ColorValue color = random() & 0xFFFFFFu;
        const LabColor lab = labOf(color);
        // Goes to the uniform space and back, which must restore each Lab axis to within 0.001.
        const LabColor back = labOfUniform(uniformOf(lab));
        ASSERT_NEAR(back.l, lab.l, 1e-3);
        ASSERT_NEAR(back.a, lab.a, 1e-3);
        ASSERT_NEAR(back.b, lab.b, 1e-3);
        // A neighbour a few steps away on each channel, as in a gradient or anti-aliasing.
        const auto step = [&](unsigned shift) {
            // random() % 13 is 0 to 12, so the step is -6 to 6. The casts to int come first
            // because a dark channel can go below zero: 2 - 6 is -4, which the clamp turns into 0,
            // just as 250 + 6 becomes 255.
            const int channel =
                static_cast<int>((color >> shift) & 0xFFu) + static_cast<int>(random() % 13) - 6;
            return static_cast<ColorValue>(std::clamp(channel, 0, 255)) << shift;
        };
        const LabColor near = labOf(step(0) | step(8) | step(16));
        const double ciede2000 = colorDifference(lab, near);
        // All three steps can be 0, which leaves the colour unchanged and would make the division
        // below one by zero. Very small differences are left out as well, since rounding would
        // dominate their ratio.
        if (ciede2000 > 0.1) {
            // The root turns the squared distance into a distance, and uniformPerCiede2000
            // rescales it to CIEDE2000 units. Perfect agreement is therefore a ratio of 1.
            ratios.push_back(std::sqrt(squaredDistance(uniformOf(lab), uniformOf(near))) /
                             uniformPerCiede2000 / ciede2000);
        }
    }
    // The lambda below picks quantiles by index, which works only on sorted ratios.
    std::sort(ratios.begin(), ratios.end());
    const auto at = [&](double share) {
        return ratios[static_cast<std::size_t>(share * static_cast<double>(ratios.size() - 1))];
    };
    // The median must lie within 5 percent of 1, and the middle nine tenths of the ratios between
    // 0.75 and 1.3. The outer twentieths are left unbounded.
    EXPECT_NEAR(at(0.5), 1.0, 0.05);
    EXPECT_GT(at(0.05), 0.75);
    EXPECT_LT(at(0.95), 1.3);
}

} // namespace
} // namespace quadrino
