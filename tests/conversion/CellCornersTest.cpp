// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/CellCorners.h"

#include "conversion/Conversions.h"
#include "conversion/LineWriter.h"
#include "conversion/Picture.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quadrino {
namespace {

constexpr ColorValue page = 0xFFFFFF;
constexpr ColorValue red = 0x0000FF;
constexpr ColorValue blue = 0xFF0000;
constexpr std::int64_t colored = 20;
constexpr std::int64_t bare = 4;
// For each neighbour on the right or below of the colour that begins a cell.
constexpr std::int64_t span = 11;

struct Case {
    std::string name;
    int width;
    std::vector<ColorValue> pixels;
    std::int64_t weight;
};

TEST(CellCorners, EveryPixelUnlikeItsLeftAndUpperNeighbourBeginsACell) {
    const std::vector<Case> cases = {
        {"one flat colour", 3, std::vector<ColorValue>(9, red), colored + 2 * span},
        {"the page alone", 4, std::vector<ColorValue>(8, page), bare + 2 * span},
        // Each pixel differs from both its neighbours but at the left and top edges.
        {"a checkerboard", 2, {red, blue, blue, red}, 4 * colored},
        {"columns", 3, {red, blue, page, red, blue, page}, 2 * colored + bare + 3 * span},
        {"rows", 2, {red, red, blue, blue, page, page}, 2 * colored + bare + 3 * span},
        // Every run of the first row begins a cell; below, a pixel like the one above does not,
        // even where it differs from its left neighbour.
        {"a step", 3, {red, red, blue, red, blue, blue}, 3 * colored + 4 * span},
        {"one pixel", 1, {blue}, colored},
        // Wider than one vector of compares, so that the loop's tail and body both count.
        {"a long row with a last odd pixel", 37,
         [] {
             std::vector<ColorValue> row(37, red);
             row.back() = blue;
             return row;
         }(),
         2 * colored + span},
    };
    for (const Case& test : cases) {
        const int height = static_cast<int>(test.pixels.size()) / test.width;
        // Split anywhere, the rows above and below count the whole together: each range reads
        // the rows beside it.
        const CellCorners whole =
            cellCornersOfRows(test.pixels.data(), test.width, height, 0, height, page);
        EXPECT_EQ(whole.weight, test.weight) << test.name;
        for (int split = 0; split <= height; ++split) {
            const CellCorners above =
                cellCornersOfRows(test.pixels.data(), test.width, height, 0, split, page);
            const CellCorners below =
                cellCornersOfRows(test.pixels.data(), test.width, height, split, height, page);
            EXPECT_EQ(above.weight + below.weight, whole.weight) << test.name << ", " << split;
            EXPECT_EQ(above.cellBytes + below.cellBytes, whole.cellBytes)
                << test.name << ", " << split;
            EXPECT_EQ(above.cells + below.cells, whole.cells) << test.name << ", " << split;
        }
    }
}

// The bytes of the exact compact table of the pixels, as the conversion writes it.
std::int64_t compactTableBytes(int width, const std::vector<ColorValue>& pixels) {
    const MemoryPicture picture(width, static_cast<int>(pixels.size()) / width, pixels);
    DiscardingSink sink;
    LineWriter writer(sink);
    convert(picture,
            ConversionRequest{.mode = Mode::Compact, .background = Background::color(page)},
            writer);
    return writer.bytes();
}

TEST(CellCorners, TheFewestCellBytesAreNeverMoreThanTheExactTableTakes) {
    std::mt19937 random(3);
    const auto grain = [&](std::size_t count, auto pixelAt) {
        std::vector<ColorValue> pixels(count);
        for (std::size_t i = 0; i < count; ++i) {
            pixels[i] = pixelAt(static_cast<ColorValue>(random() & 0xFFFFFFu));
        }
        return pixels;
    };
    struct Picture {
        std::string name;
        int width;
        std::vector<ColorValue> pixels;
        // Whether nearly every cell is a single pixel, where the bound is within a few per cent.
        bool close;
    };
    const std::vector<Picture> pictures = {
        {"grain with no background", 60, grain(60 * 40, [](ColorValue any) { return any; }), true},
        {"grain with the background here and there", 60,
         grain(60 * 40, [](ColorValue any) { return any % 7 == 0 ? page : any; }), true},
        // No pixel has the background, so the table takes the colour most cells have: every other
        // pixel is red, and its cells of one pixel each are bare.
        {"red and grain checkered, no background", 60,
         [&] {
             std::vector<ColorValue> pixels(60 * 40);
             for (std::size_t i = 0; i < pixels.size(); ++i) {
                 const bool even = (i % 60 + i / 60) % 2 == 0;
                 pixels[i] = even ? red : static_cast<ColorValue>(random() & 0xFFFFFFu);
             }
             return pixels;
         }(),
         false},
        {"red and grain on the background", 60,
         grain(60 * 40,
               [](ColorValue any) { return any % 3 == 0   ? page
                                           : any % 3 == 1 ? red
                                                          : any; }),
         false},
        {"two flat halves", 40,
         [] {
             std::vector<ColorValue> pixels(40 * 30, red);
             std::fill(pixels.begin() + 40 * 15, pixels.end(), blue);
             return pixels;
         }(),
         false},
    };
    for (const Picture& picture : pictures) {
        const int height = static_cast<int>(picture.pixels.size()) / picture.width;
        const CellCorners corners =
            cellCornersOfRows(picture.pixels.data(), picture.width, height, 0, height, page);
        const std::int64_t fewest =
            fewestCellBytes(picture.pixels.data(), picture.width, height, corners);
        const std::int64_t exact = compactTableBytes(picture.width, picture.pixels);
        EXPECT_LE(fewest, exact) << picture.name;
        EXPECT_GT(fewest, 0) << picture.name;
        if (picture.close) {
            EXPECT_GE(fewest, exact * 95 / 100) << picture.name;
        }
    }
}

} // namespace
} // namespace quadrino
