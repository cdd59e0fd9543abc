// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/ColorReduction.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace quadrino {
namespace {

constexpr ColorValue white = 0xFFFFFF;

// A picture's pixels in one of the ways by which a pixel comes to its colours: converted with a
// stretch of nearly all new colours, taken from its left neighbour or from a pixel the cache
// names, near or far before it, or waiting for a colour queued in its own stretch. Each is several
// stretches of pixels long, and none a whole number of them.
struct Layout {
    const char* name;
    int width;
    int height;
    std::vector<ColorValue> pixels;
};

std::vector<Layout> layouts() {
    std::mt19937 random(17);
    const auto anyColor = [&] { return static_cast<ColorValue>(random() & 0xFFFFFFu); };
    std::vector<ColorValue> palette(40);
    std::generate(palette.begin(), palette.end(), anyColor);
    const auto fromPalette = [&] { return palette[random() % palette.size()]; };
    const auto runs = [&](std::size_t count) {
        std::vector<ColorValue> pixels;
        while (pixels.size() < count) {
            pixels.insert(pixels.end(), 1 + random() % 30, fromPalette());
        }
        pixels.resize(count);
        return pixels;
    };

    std::vector<Layout> result;
    const auto add = [&](const char* name, int width, int height, auto pixelAt) {
        std::vector<ColorValue> pixels(static_cast<std::size_t>(width) * height);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = pixelAt(i);
        }
        result.push_back({name, width, height, std::move(pixels)});
    };
    add("a photograph's new colours", 97, 61, [&](std::size_t) { return anyColor(); });
    const std::vector<ColorValue> runPixels = runs(130 * 40);
    add("runs of a few colours", 130, 40, [&](std::size_t i) { return runPixels[i]; });
    add("noise of a few colours", 80, 50, [&](std::size_t) { return fromPalette(); });
    // Runs of three of one new colour after another, so that runs cross the stretches' ends at
    // each place in them: 1024 is one past a multiple of 3.
    std::vector<ColorValue> threes(111 * 50 / 3 + 1);
    std::generate(threes.begin(), threes.end(), anyColor);
    add("runs of three new colours", 111, 50, [&](std::size_t i) { return threes[i / 3]; });
    // Twice round more colours than the cache has slots, in a scattered order.
    std::vector<ColorValue> many(6000);
    std::generate(many.begin(), many.end(), anyColor);
    add("more colours than the cache holds", 120, 100,
        [&](std::size_t i) { return many[i * 7919 % many.size()]; });
    // New colours for whole stretches, then runs: the first stretch after them is converted
    // without being looked up.
    const std::vector<ColorValue> lowerRuns = runs(100 * 30);
    add("a photograph that turns flat", 100, 60,
        [&](std::size_t i) { return i < 100 * 30 ? anyColor() : lowerRuns[i - 100 * 30]; });
    add("runs that turn into a photograph", 100, 60,
        [&](std::size_t i) { return i < 100 * 30 ? lowerRuns[i] : anyColor(); });
    add("holes and the background among a few colours", 90, 40, [&](std::size_t) {
        const unsigned pick = random() % 5;
        return pick == 0 ? noBackground : pick == 1 ? white : fromPalette();
    });
    return result;
}

TEST(ColorReduction, EveryPixelTakesTheCielabColourOfItsOwnValue) {
    // The error of a picture painted over in other colours, pixel by pixel, is the mean and the
    // 99th percentile of the CIEDE2000 differences between each painted pixel's CIELAB colour, as
    // the reduction worked it out, and that of its paint.
    const ColorValue paints[] = {0x102030, 0x80FF40, 0x000000, 0xC0C0C0, 0x2040E0};
    for (const Layout& layout : layouts()) {
        ColorReduction reduction(layout.width, layout.height, layout.pixels, white);
        std::vector<ColorValue> painted = layout.pixels;
        std::vector<double> differences;
        for (std::size_t i = 0; i < painted.size(); ++i) {
            if (painted[i] == white) {
                continue;
            }
            painted[i] = paints[i % std::size(paints)];
            differences.push_back(
                painted[i] == layout.pixels[i]
                    ? 0.0
                    : colorDifference(labOf(layout.pixels[i]), labOf(painted[i])));
        }
        double total = 0.0;
        for (const double difference : differences) {
            total += difference;
        }
        const double mean = total / static_cast<double>(differences.size());
        const auto rank =
            static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(differences.size()))) - 1;
        std::nth_element(differences.begin(), differences.begin() + rank, differences.end());

        const ReductionError error = reduction.errorOf(painted.data());
        EXPECT_NEAR(error.mean, mean, 1e-9 * mean) << layout.name;
        EXPECT_NEAR(error.percentile99, differences[rank], 1e-5 * differences[rank]) << layout.name;
    }
}

TEST(ColorReduction, EveryPixelJoinsARectangleByTheDin99oColourOfItsOwnValue) {
    // A row of groups, each a run of a layout's colour, as long as its run there (up to 3), and
    // a neighbour of it a few steps away on each channel. The run's first pixel is a seed, and the
    // neighbour joins its rectangle exactly when their DIN99o colours lie within the tolerance.
    // The background keeps a group apart from the one before where they might otherwise join.
    constexpr double tolerance = 1.5;
    const auto squaredTolerance =
        static_cast<float>((tolerance * uniformPerCiede2000) * (tolerance * uniformPerCiede2000));
    const auto within = [](ColorValue first, ColorValue second, float squared) {
        return squaredDistance(uniformOf(labOf(first)), uniformOf(labOf(second))) <= squared;
    };
    for (const Layout& layout : layouts()) {
        std::mt19937 random(29);
        std::vector<ColorValue> row;
        std::vector<std::size_t> seeds;
        std::vector<bool> joins;
        for (std::size_t i = 0; i + 3 < layout.pixels.size() && row.size() < 9000; i += 3) {
            const ColorValue first = layout.pixels[i];
            if (first == white || first == noBackground) {
                continue;
            }
            const auto step = [&](unsigned shift) {
                const int channel =
                    static_cast<int>((first >> shift) & 0xFFu) + static_cast<int>(random() % 9) - 4;
                return static_cast<ColorValue>(std::clamp(channel, 0, 254)) << shift;
            };
            const ColorValue second = step(0) | step(8) | step(16);
            if (second == first) {
                continue;
            }
            if (!seeds.empty() && (within(row[seeds.back()], first, 4 * squaredTolerance) ||
                                   within(row.back(), first, 4 * squaredTolerance))) {
                row.push_back(white);
            }
            seeds.push_back(row.size());
            const std::size_t run =
                1 + (layout.pixels[i + 1] == first) +
                (layout.pixels[i + 1] == first && layout.pixels[i + 2] == first);
            row.insert(row.end(), run, first);
            row.push_back(second);
            joins.push_back(within(first, second, squaredTolerance));
        }
        ASSERT_GT(std::count(joins.begin(), joins.end(), true), 30) << layout.name;
        ASSERT_GT(std::count(joins.begin(), joins.end(), false), 30) << layout.name;

        const ColorReduction reduction(static_cast<int>(row.size()), 1, row, white);
        std::vector<ColorValue> reduced(row.size());
        reduction.reduce(tolerance, reduced.data());
        for (std::size_t group = 0; group < seeds.size(); ++group) {
            std::size_t second = seeds[group];
            while (row[second] == row[seeds[group]]) {
                ++second;
            }
            ASSERT_EQ(reduced[second] == reduced[seeds[group]], joins[group])
                << layout.name << ": " << std::hex << row[seeds[group]] << " and " << row[second];
        }
    }
}

TEST(ColorReduction, AReductionStoppedPartWayHasTheRowsItReportedAsTheWholeOneHasThem) {
    // A gradient across and down with grain, whose rectangles span several rows and take their
    // mean, so that rows finish only once the means waiting are painted.
    constexpr int width = 70;
    constexpr int height = 95;
    std::mt19937 random(5);
    std::vector<ColorValue> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto grain = static_cast<ColorValue>(random() % 6);
            pixels[static_cast<std::size_t>(y) * width + x] =
                (static_cast<ColorValue>(40 + 2 * x) + grain) |
                (static_cast<ColorValue>(30 + 2 * y) << 8) | (ColorValue{90} << 16);
        }
    }
    const ColorReduction reduction(width, height, pixels, white);
    for (const double tolerance : {1.5, 6.0, 25.0}) {
        std::vector<ColorValue> whole(pixels.size());
        ASSERT_TRUE(reduction.reduce(tolerance, whole.data()));

        std::vector<int> reported;
        std::vector<ColorValue> watched(pixels.size());
        EXPECT_TRUE(reduction.reduce(tolerance, watched.data(), [&](int rows) {
            reported.push_back(rows);
            return true;
        }));
        EXPECT_EQ(watched, whole) << tolerance;
        ASSERT_GE(reported.size(), 3u) << tolerance;
        EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
        EXPECT_LT(reported.back(), height);

        for (const int stopAt : {reported.front(), reported[reported.size() / 2]}) {
            std::vector<ColorValue> stopped(pixels.size());
            EXPECT_FALSE(reduction.reduce(tolerance, stopped.data(), [&](int rows) {
                if (rows < stopAt) {
                    return true;
                }
                const auto finished = static_cast<std::ptrdiff_t>(rows) * width;
                EXPECT_TRUE(std::equal(stopped.begin(), stopped.begin() + finished, whole.begin()))
                    << tolerance << ", stopped after " << rows << " rows";
                return false;
            }));
        }
    }
}

} // namespace
} // namespace quadrino
