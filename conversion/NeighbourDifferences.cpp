// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/NeighbourDifferences.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quadrino {

int NeighbourDifferences::binOf(float squaredDistance) {
    // The exponent and top mantissa bits of a positive float grow with its logarithm, which is
    // all a histogram in octaves needs, without a logarithm per pair.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &squaredDistance, sizeof bits);
    const int bin = static_cast<int>(bits >> 20) - (127 + lowestExponent) * binsPerOctave;
    return std::clamp(bin, 0, binCount - 1);
}

double NeighbourDifferences::binStart(int bin) {
    const int exponent = bin / binsPerOctave + lowestExponent;
    const double mantissa = 1.0 + static_cast<double>(bin % binsPerOctave) / binsPerOctave;
    return std::ldexp(mantissa, exponent);
}

NeighbourDifferences::NeighbourDifferences(int width, int height, const ColorValue* pixels,
                                           const UniformColor* uniform, ColorValue background) {
    // Pairs across and down count into histograms of their own, so that the neighbouring pairs
    // of a gradient, which fall into one bin, do not wait on each other's count. Every other row
    // is enough for a share read to a sixteenth of an octave, at half the cost.
    std::array<std::array<std::uint32_t, binCount>, 2> counts{};
    const auto stride = static_cast<std::size_t>(width);
    const auto count = [&](std::array<std::uint32_t, binCount>& bins, std::size_t first,
                           std::size_t second) {
        if (pixels[first] != pixels[second] && pixels[second] != background) {
            ++bins[static_cast<std::size_t>(
                binOf(squaredDistance(uniform[first], uniform[second])))];
        }
    };
    for (int y = 0; y < height; y += 2) {
        const std::size_t row = static_cast<std::size_t>(y) * stride;
        const bool below = y + 1 < height;
        for (std::size_t x = 0; x < stride; ++x) {
            if (pixels[row + x] == background) {
                continue;
            }
            if (x + 1 < stride) {
                count(counts[0], row + x, row + x + 1);
            }
            if (below) {
                count(counts[1], row + x, row + x + stride);
            }
        }
    }
    for (int bin = binCount - 1; bin >= 0; --bin) {
        const auto index = static_cast<std::size_t>(bin);
        m_atOrAbove[index] = m_atOrAbove[index + 1] + counts[0][index] + counts[1][index];
    }
}

double NeighbourDifferences::shareOver(double tolerance) const {
    if (m_atOrAbove[0] == 0) {
        return 0.0;
    }
    const double scaled = tolerance * uniformPerCiede2000;
    const int bin = binOf(static_cast<float>(scaled * scaled));
    return static_cast<double>(m_atOrAbove[static_cast<std::size_t>(bin) + 1]) /
           static_cast<double>(m_atOrAbove[0]);
}

double NeighbourDifferences::toleranceForShare(double share) const {
    const auto allowed = static_cast<std::int64_t>(share * static_cast<double>(m_atOrAbove[0]));
    int bin = 0;
    while (bin < binCount && m_atOrAbove[static_cast<std::size_t>(bin)] > allowed) {
        ++bin;
    }
    return std::sqrt(binStart(bin)) / uniformPerCiede2000;
}

} // namespace quadrino
