// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/CellCorners.h"

#include "conversion/VectorClones.h"

#include <cstddef>

namespace quadrino {

namespace {

// "<td bgcolor=#RRGGBB>" and "<td>", and a span's " colspan=N" or " rowspan=N" for a cell that
// reaches on to the right or down.
constexpr std::uint32_t coloredCell = 20;
constexpr std::uint32_t bareCell = 4;
constexpr std::uint32_t span = 11;

// The weight of the cells that begin in one row, between the rows above and below it (none for
// the first and last rows), in operations that run in vector lanes: bitwise ands of compares and
// multiplies, no branch.
QUADRINO_VECTOR_CLONES std::uint32_t rowWeight(const ColorValue* row, const ColorValue* above,
                                               const ColorValue* below, int width,
                                               ColorValue background) {
    const auto weightAt = [&](int x, std::uint32_t begins) {
        const ColorValue pixel = row[x];
        const auto colored = static_cast<std::uint32_t>(pixel != background);
        const auto onRight = static_cast<std::uint32_t>(x + 1 < width && row[x + 1] == pixel);
        const auto onBelow = static_cast<std::uint32_t>(below != nullptr && below[x] == pixel);
        return begins *
               (bareCell + (coloredCell - bareCell) * colored + span * (onRight + onBelow));
    };
    std::uint32_t weight = weightAt(0, above == nullptr || row[0] != above[0] ? 1u : 0u);
    for (int x = 1; x < width; ++x) {
        const auto newRun = static_cast<std::uint32_t>(row[x] != row[x - 1]);
        const auto newColumn = static_cast<std::uint32_t>(above == nullptr || row[x] != above[x]);
        weight += weightAt(x, newRun & newColumn);
    }
    return weight;
}

} // namespace

std::int64_t cellCornerWeight(const ColorValue* pixels, int width, int height,
                              ColorValue background) {
    return cellCornerWeightOfRows(pixels, width, height, 0, height, background);
}

std::int64_t cellCornerWeightOfRows(const ColorValue* pixels, int width, int height, int first,
                                    int end, ColorValue background) {
    std::int64_t weight = 0;
    const auto stride = static_cast<std::size_t>(width);
    for (int y = first; y < end; ++y) {
        const ColorValue* const row = pixels + static_cast<std::size_t>(y) * stride;
        weight += rowWeight(row, y == 0 ? nullptr : row - stride,
                            y + 1 == height ? nullptr : row + stride, width, background);
    }
    return weight;
}

} // namespace quadrino
