// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/CellCorners.h"

#include "conversion/VectorClones.h"

#include <cstddef>

namespace quadrino {

namespace {

// "<td bgcolor=#RRGGBB>" and "<td>".
constexpr std::uint32_t coloredCell = 20;
constexpr std::uint32_t bareCell = 4;

// The weight of a cell at each pixel of a row where corner[x] says one begins, with operations
// that run in vector lanes: bitwise ands of the compares and a multiply, no branch.
struct RowWeights {
    ColorValue background;

    std::uint32_t cellAt(ColorValue pixel) const {
        return bareCell +
               (coloredCell - bareCell) * static_cast<std::uint32_t>(pixel != background);
    }
};

QUADRINO_VECTOR_CLONES std::uint32_t firstRowWeight(const ColorValue* row, int width,
                                                    ColorValue background) {
    const RowWeights weights{background};
    std::uint32_t weight = weights.cellAt(row[0]);
    for (int x = 1; x < width; ++x) {
        weight += static_cast<std::uint32_t>(row[x] != row[x - 1]) * weights.cellAt(row[x]);
    }
    return weight;
}

QUADRINO_VECTOR_CLONES std::uint32_t rowWeight(const ColorValue* row, const ColorValue* above,
                                               int width, ColorValue background) {
    const RowWeights weights{background};
    std::uint32_t weight = static_cast<std::uint32_t>(row[0] != above[0]) * weights.cellAt(row[0]);
    for (int x = 1; x < width; ++x) {
        const auto corner = static_cast<std::uint32_t>(row[x] != row[x - 1]) &
                            static_cast<std::uint32_t>(row[x] != above[x]);
        weight += corner * weights.cellAt(row[x]);
    }
    return weight;
}

} // namespace

std::int64_t cellCornerWeight(const ColorValue* pixels, int width, int height,
                              ColorValue background) {
    std::int64_t weight = 0;
    const auto stride = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        const ColorValue* const row = pixels + static_cast<std::size_t>(y) * stride;
        weight += y == 0 ? firstRowWeight(row, width, background)
                         : rowWeight(row, row - stride, width, background);
    }
    return weight;
}

} // namespace quadrino
