// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/ColorDifference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <utility>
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

// CIEDE2000 from the hue angles, step by step as Sharma, Wu and Dalal set it out, with the
// standard library's atan2, exp and trigonometry: what the vectors and polynomials of
// colorDifference stand in for.
double textbookDifference(const LabColor& first, const LabColor& second) {
    constexpr double pi = std::numbers::pi;
    const auto radians = [](double degrees) { return degrees * pi / 180.0; };
    const auto hueOf = [](double b, double a) {
        if (a == 0.0 && b == 0.0) {
            return 0.0;
        }
        const double hue = std::atan2(b, a) * 180.0 / pi;
        return hue < 0.0 ? hue + 360.0 : hue;
    };
    const double pow25To7 = std::pow(25.0, 7.0);
    const double meanChroma7 =
        std::pow((std::hypot(first.a, first.b) + std::hypot(second.a, second.b)) / 2.0, 7.0);
    const double g = 0.5 * (1.0 - std::sqrt(meanChroma7 / (meanChroma7 + pow25To7)));
    const double a1 = (1.0 + g) * first.a;
    const double a2 = (1.0 + g) * second.a;
    const double c1 = std::hypot(a1, first.b);
    const double c2 = std::hypot(a2, second.b);
    const double h1 = hueOf(first.b, a1);
    const double h2 = hueOf(second.b, a2);
    const bool grey = c1 * c2 == 0.0;
    double turn = grey ? 0.0 : h2 - h1;
    turn += turn > 180.0 ? -360.0 : turn < -180.0 ? 360.0 : 0.0;
    double meanHue = h1 + h2;
    if (!grey) {
        meanHue = std::fabs(h1 - h2) <= 180.0 ? (h1 + h2) / 2.0
                  : h1 + h2 < 360.0           ? (h1 + h2 + 360.0) / 2.0
                                              : (h1 + h2 - 360.0) / 2.0;
    }
    const double meanL = (static_cast<double>(first.l) + second.l) / 2.0;
    const double meanC = (c1 + c2) / 2.0;
    const double t = 1.0 - 0.17 * std::cos(radians(meanHue - 30.0)) +
                     0.24 * std::cos(radians(2.0 * meanHue)) +
                     0.32 * std::cos(radians(3.0 * meanHue + 6.0)) -
                     0.20 * std::cos(radians(4.0 * meanHue - 63.0));
    const double lightOffset = (meanL - 50.0) * (meanL - 50.0);
    const double l = (static_cast<double>(second.l) - first.l) /
                     (1.0 + 0.015 * lightOffset / std::sqrt(20.0 + lightOffset));
    const double c = (c2 - c1) / (1.0 + 0.045 * meanC);
    const double h =
        2.0 * std::sqrt(c1 * c2) * std::sin(radians(turn / 2.0)) / (1.0 + 0.015 * meanC * t);
    const double rotationAngle = 30.0 * std::exp(-std::pow((meanHue - 275.0) / 25.0, 2.0));
    const double meanC7 = std::pow(meanC, 7.0);
    const double rotation =
        -std::sin(radians(2.0 * rotationAngle)) * 2.0 * std::sqrt(meanC7 / (meanC7 + pow25To7));
    return std::sqrt(l * l + c * c + h * h + rotation * c * h);
}

using ColorPair = std::pair<LabColor, LabColor>;

// Pairs of every kind an error meets, mixed: sRGB colours at random, neighbours a few steps
// apart, greys (which have no hue, and whose a axis is stretched most) against greys and colours,
// and any CIELAB colours. Hues opposite on an axis, whose mean hue the formula takes as the
// average of the two angles, come in every few pairs.
std::vector<ColorPair> pairsOfEveryKind(std::size_t count) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> lightness(0.0f, 100.0f);
    std::uniform_real_distribution<float> axis(-128.0f, 128.0f);
    const auto srgb = [&] { return labOf(random() & 0xFFFFFFu); };
    const auto grey = [&] { return labOf((random() & 0xFFu) * 0x010101u); };
    std::vector<ColorPair> pairs;
    for (std::size_t i = 0; pairs.size() < count; ++i) {
        switch (i % 6) {
        case 0:
            pairs.emplace_back(srgb(), srgb());
            break;
        case 1: {
            const ColorValue color = random() & 0xFFFFFFu;
            pairs.emplace_back(labOf(color), labOf(color ^ (random() & 0x070707u)));
            break;
        }
        case 2:
            pairs.emplace_back(grey(), i % 12 == 2 ? grey() : srgb());
            break;
        case 3: {
            const float a = std::fabs(axis(random)) + 0.5f;
            const float other = std::fabs(axis(random)) + 0.5f;
            pairs.emplace_back(i % 12 == 3 ? LabColor{lightness(random), a, 0.0f}
                                           : LabColor{lightness(random), 0.0f, a},
                               i % 12 == 3 ? LabColor{lightness(random), -other, 0.0f}
                                           : LabColor{lightness(random), 0.0f, -other});
            break;
        }
        default:
            pairs.emplace_back(LabColor{lightness(random), axis(random), axis(random)},
                               LabColor{lightness(random), axis(random), axis(random)});
        }
    }
    return pairs;
}

TEST(ColorDifference, FollowsTheFormulaWorkedOutFromHueAngles) {
    // The rotation term is left out more than 85 degrees from its centre, where it is below 1e-5
    // of the chroma and hue terms, and the angle and sine polynomials are within 2e-8 and 3e-10.
    for (const auto& [first, second] : pairsOfEveryKind(30000)) {
        const double expected = textbookDifference(first, second);
        ASSERT_NEAR(colorDifference(first, second), expected, 2e-6 * expected + 1e-12)
            << first.l << " " << first.a << " " << first.b << " / " << second.l << " " << second.a
            << " " << second.b;
    }
}

std::uint64_t bitsOf(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(ColorDifference, ManyAtOnceGiveTheDoublesOfOneAtATime) {
    std::vector<ColorPair> pairs = pairsOfEveryKind(3000);
    // Hues exactly opposite anywhere on the circle, where the chroma vectors give no mean hue and
    // the differences are worked out again from angles, at odd places among the others.
    std::mt19937 random(13);
    std::uniform_real_distribution<float> axis(-100.0f, 100.0f);
    for (std::size_t i = 5; i < pairs.size(); i += 37) {
        const float a = axis(random);
        const float b = axis(random);
        const float scale = i % 2 == 0 ? 0.5f : 2.0f;
        pairs[i] = {{40.0f, a, b}, {60.0f, -scale * a, -scale * b}};
    }
    std::vector<LabColor> first;
    std::vector<LabColor> second;
    for (const auto& [one, other] : pairs) {
        first.push_back(one);
        second.push_back(other);
    }
    // Counts across the rounds the loops take pairs in, and starts off the vectors' alignment.
    for (const std::size_t start : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
        for (const std::size_t count :
             {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{127}, std::size_t{128},
              std::size_t{129}, pairs.size() - start}) {
            std::vector<double> differences(count + 1, -1.0);
            colorDifferences(first.data() + start, second.data() + start, differences.data(),
                             count);
            for (std::size_t i = 0; i < count; ++i) {
                ASSERT_EQ(bitsOf(differences[i]),
                          bitsOf(colorDifference(first[start + i], second[start + i])))
                    << "pair " << start + i << " of a batch of " << count;
            }
            EXPECT_EQ(differences[count], -1.0) << "written past the end of " << count;
        }
    }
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

TEST(ColorDifference, ManyColoursOfLabAtOnceAreThoseOfOneAtATime) {
    // Means of colours, inside the gamut and beyond it on every side, in batches of lengths
    // around the vector widths.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> lightness(-10.0f, 110.0f);
    std::uniform_real_distribution<float> axis(-160.0f, 160.0f);
    std::vector<LabColor> labs;
    for (int i = 0; i < 20000; ++i) {
        labs.push_back({lightness(random), axis(random), axis(random)});
    }
    labs.push_back({100.0f, 0.0f, 0.0f});
    labs.push_back({0.0f, 0.0f, 0.0f});
    std::vector<ColorValue> colors(labs.size());
    std::size_t start = 0;
    for (const std::size_t length : {1, 3, 4, 7, 8, 9, 255, 256, 257}) {
        colorsOfLabs(labs.data() + start, length, colors.data() + start);
        start += length;
    }
    colorsOfLabs(labs.data() + start, labs.size() - start, colors.data() + start);
    for (std::size_t i = 0; i < labs.size(); ++i) {
        ASSERT_EQ(colors[i], colorOfLab(labs[i]))
            << labs[i].l << " " << labs[i].a << " " << labs[i].b;
    }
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

// The same float to the bit: equal, zeros of one sign (no conversion gives NaN).
bool sameFloat(float first, float second) {
    return first == second && std::signbit(first) == std::signbit(second);
}

// The colours of a few planes of the sRGB cube, each with one channel fixed at a random value and
// the other two taking every value; then every grey, whose a and b are differences of two nearly
// equal cube roots, so that their floats show a root's last bit; and the value of a transparent
// hole.
std::vector<ColorValue> cubePlanes() {
    std::mt19937 random(21);
    std::vector<ColorValue> colors;
    for (unsigned fixed : {0u, 8u, 16u, 0u, 16u}) {
        const ColorValue value = static_cast<ColorValue>(random() & 0xFFu) << fixed;
        const unsigned first = fixed == 0 ? 8 : 0;
        const unsigned second = fixed == 16 ? 8 : 16;
        for (ColorValue i = 0; i < 256; ++i) {
            for (ColorValue j = 0; j < 256; ++j) {
                colors.push_back(value | i << first | j << second);
            }
        }
    }
    for (ColorValue grey = 0; grey < 256; ++grey) {
        colors.push_back(grey * 0x010101u);
    }
    colors.push_back(noBackground);
    return colors;
}

TEST(ColorDifference, TheBatchGivesTheScalarFloatsBitForBit) {
    const std::vector<ColorValue> colors = cubePlanes();
    std::vector<LabColor> labs(colors.size());
    std::vector<UniformColor> uniforms(colors.size());
    // The CIELAB colours alone, as the error converts the colours it paints.
    std::vector<LabColor> labsAlone(colors.size());
    // Batches of every length around the batch's inner chunks and SIMD widths, so that each
    // remainder is taken as well as the whole vectors.
    const std::size_t lengths[] = {1, 2, 3, 5, 63, 64, 65, 127, 1000, 4099};
    std::size_t start = 0;
    for (std::size_t n = 0; start < colors.size(); ++n) {
        const std::size_t count = std::min(lengths[n % std::size(lengths)], colors.size() - start);
        labAndUniformOf(colors.data() + start, count, labs.data() + start, uniforms.data() + start);
        labsOf(colors.data() + start, count, labsAlone.data() + start);
        start += count;
    }
    std::size_t differing = 0;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const LabColor lab = labOf(colors[i]);
        const UniformColor uniform = uniformOf(lab);
        const float expected[] = {lab.l,     lab.a, lab.b, uniform.l, uniform.a,
                                  uniform.b, lab.l, lab.a, lab.b};
        const float batched[] = {labs[i].l,      labs[i].a,      labs[i].b,
                                 uniforms[i].l,  uniforms[i].a,  uniforms[i].b,
                                 labsAlone[i].l, labsAlone[i].a, labsAlone[i].b};
        for (std::size_t k = 0; k < std::size(expected); ++k) {
            if (!sameFloat(batched[k], expected[k]) && ++differing <= 10) {
                ADD_FAILURE() << std::hex << colors[i] << std::dec << " float " << k << ": "
                              << batched[k] << " batched, " << expected[k] << " alone";
            }
        }
    }
    EXPECT_EQ(differing, 0u);
}

TEST(ColorDifference, Din99oFollowsItsLogarithmsToTheLastBitOfAFloat) {
    // DIN99o's own formula in double with the standard library's logarithm and hypotenuse. The
    // conversion's logarithm of its own is exact to about an ulp of a double, so the floats are the
    // same but for the odd double that lies within an ulp or two of a float's rounding boundary.
    const auto reference = [](const LabColor& lab) {
        constexpr double cos26 = 0.8987940462991670;
        constexpr double sin26 = 0.4383711467890774;
        const double e = lab.a * cos26 + lab.b * sin26;
        const double f = 0.83 * (-lab.a * sin26 + lab.b * cos26);
        const double g = std::hypot(e, f);
        const double l = 303.67 * std::log1p(0.0039 * lab.l);
        if (g == 0.0) {
            return UniformColor{static_cast<float>(l), 0.0f, 0.0f};
        }
        const double chroma = std::log1p(0.075 * g) / 0.0435;
        return UniformColor{static_cast<float>(l),
                            static_cast<float>(chroma * (e * cos26 - f * sin26) / g),
                            static_cast<float>(chroma * (e * sin26 + f * cos26) / g)};
    };
    std::mt19937 random(5);
    std::uniform_real_distribution<float> lightness(0.0f, 100.0f);
    std::uniform_real_distribution<float> axis(-130.0f, 130.0f);
    // Lightnesses and chromas so small that 1 + x loses most of x, those where 1 + x crosses
    // sqrt(2) and powers of two, and colours all over.
    std::vector<LabColor> labs = {
        {0.0f, 0.0f, 0.0f},    {100.0f, 0.0f, 0.0f}, {1e-9f, 1e-9f, 0.0f},    {3e-7f, 0.0f, -2e-8f},
        {0.02f, 0.0f, 3e-5f},  {50.0f, 5.5f, 0.0f},  {50.0f, 0.0f, 13.0f},    {70.0f, 40.0f, 0.0f},
        {20.0f, -90.0f, 0.0f}, {106.0f, 0.0f, 0.0f}, {108.0f, -150.0f, 90.0f}};
    for (int i = 0; i < 200000; ++i) {
        labs.push_back({lightness(random), axis(random), axis(random)});
    }
    std::size_t offByOne = 0;
    for (const LabColor& lab : labs) {
        const UniformColor ours = uniformOf(lab);
        const UniformColor theirs = reference(lab);
        const float got[] = {ours.l, ours.a, ours.b};
        const float wanted[] = {theirs.l, theirs.a, theirs.b};
        for (std::size_t k = 0; k < std::size(got); ++k) {
            if (got[k] == wanted[k]) {
                continue;
            }
            ASSERT_TRUE(got[k] == std::nextafter(wanted[k], got[k]))
                << lab.l << " " << lab.a << " " << lab.b << ": " << got[k] << " for " << wanted[k];
            ++offByOne;
        }
    }
    EXPECT_LE(offByOne, labs.size() / 1000);
    // A grey has no hue, whatever the signs of its zeros.
    const UniformColor grey = uniformOf({40.0f, -0.0f, -0.0f});
    EXPECT_TRUE(sameFloat(grey.a, 0.0f));
    EXPECT_TRUE(sameFloat(grey.b, 0.0f));
}

} // namespace
} // namespace quadrino
