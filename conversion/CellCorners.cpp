// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/CellCorners.h"

#include "conversion/VectorClones.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quadrino {

namespace {

// "<td bgcolor=#RRGGBB>" and "<td>", and a span's " colspan=N" or " rowspan=N" for a cell that
// reaches on to the right or down.
constexpr std::uint32_t coloredCell = 20;
constexpr std::uint32_t bareCell = 4;
constexpr std::uint32_t span = 11;

// The corners of the cells that begin in one row, between the rows above and below it (none for
// the first and last rows), in operations that run in vector lanes: bitwise ands of compares and
// multiplies, no branch.
QUADRINO_VECTOR_CLONES CellCorners rowCorners(const ColorValue* row, const ColorValue* above,
                                              const ColorValue* below, int width,
                                              ColorValue background) {
    std::uint32_t weight = 0;
    std::uint32_t cellBytes = 0;
    std::uint32_t cells = 0;
    const auto add = [&](int x, std::uint32_t begins) {
        const ColorValue pixel = row[x];
        const auto colored = static_cast<std::uint32_t>(pixel != background);
        const auto onRight = static_cast<std::uint32_t>(x + 1 < width && row[x + 1] == pixel);
        const auto onBelow = static_cast<std::uint32_t>(below != nullptr && below[x] == pixel);
        const std::uint32_t bytes = begins * (bareCell + (coloredCell - bareCell) * colored);
        weight += bytes + begins * span * (onRight + onBelow);
        cellBytes += bytes;
        cells += begins;
    };
    add(0, above == nullptr || row[0] != above[0] ? 1u : 0u);
    for (int x = 1; x < width; ++x) {
        const auto newRun = static_cast<std::uint32_t>(row[x] != row[x - 1]);
        const auto newColumn = static_cast<std::uint32_t>(above == nullptr || row[x] != above[x]);
        add(x, newRun & newColumn);
    }
    return {weight, cellBytes, cells};
}

// The bucket of a colour among the few thousand that bound how many cells one colour begins.
std::size_t bucketOf(ColorValue color) {
    return (color ^ (color >> 12) ^ (color >> 20)) % 4096;
}

} // namespace

CellCorners cellCornersOfRows(const ColorValue* pixels, int width, int height, int first, int end,
                              ColorValue background) {
    CellCorners corners;
    const auto stride = static_cast<std::size_t>(width);
    for (int y = first; y < end; ++y) {
        const ColorValue* const row = pixels + static_cast<std::size_t>(y) * stride;
        corners += rowCorners(row, y == 0 ? nullptr : row - stride,
                              y + 1 == height ? nullptr : row + stride, width, background);
    }
    return corners;
}

std::int64_t fewestCellBytes(const ColorValue* pixels, int width, int height,
                             const CellCorners& corners) {
    // The first pixel of the background in scan order begins a cell, so a picture that has the
    // background has a bare cell, and a table of the background's colour.
    if (corners.cellBytes < static_cast<std::int64_t>(coloredCell) * corners.cells) {
        return corners.cellBytes;
    }
    std::vector<std::int64_t> buckets(4096, 0);
    const auto stride = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        const ColorValue* const row = pixels + static_cast<std::size_t>(y) * stride;
        const ColorValue* const above = y == 0 ? nullptr : row - stride;
        for (int x = 0; x < width; ++x) {
            const ColorValue color = row[x];
            if ((x == 0 || color != row[x - 1]) && (above == nullptr || color != above[x])) {
                ++buckets[bucketOf(color)];
            }
        }
    }
    const std::int64_t mostOfOneColor = *std::max_element(buckets.begin(), buckets.end());
    return corners.cellBytes - static_cast<std::int64_t>(coloredCell - bareCell) * mostOfOneColor;
}

} // namespace quadrino
