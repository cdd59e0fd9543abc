// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/CellCorners.h"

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
        EXPECT_EQ(cellCornerWeight(test.pixels.data(), test.width, height, page), test.weight)
            << test.name;
        // Split anywhere, the rows above and below weigh the whole together: each range reads
        // the rows beside it.
        for (int split = 0; split <= height; ++split) {
            EXPECT_EQ(
                cellCornerWeightOfRows(test.pixels.data(), test.width, height, 0, split, page) +
                    cellCornerWeightOfRows(test.pixels.data(), test.width, height, split, height,
                                           page),
                test.weight)
                << test.name << ", split above row " << split;
        }
    }
}

} // namespace
} // namespace quadrino
