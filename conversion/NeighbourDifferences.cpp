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
    // of a gradient, which fall into one bin, do not wait on each other's count. Whether two
    // neighbours differ is a toss-up on anti-aliased edges and under grain, so a painted pixel's
    // pairs are both worked out and one that does not count goes into a bin past the end: the
    // loop chooses rather than branches. Every other row is enough for a share read to a
    // sixteenth of an octave, at half the cost.
    std::array<std::array<std::uint32_t, binCount + 1>, 2> counts{};
    const auto stride = static_cast<std::size_t>(width);
    const auto count = [&](std::array<std::uint32_t, binCount + 1>& bins, std::size_t first,
                           std::size_t second) {
        const ColorValue other = pixels[second];
        const bool counted = other != pixels[first] && other != background;
        const int bin = binOf(squaredDistance(uniform[first], uniform[second]));
        ++bins[static_cast<std::size_t>(counted ? bin : binCount)];
    };
    for (int y = 0; y < height; y += 2) {
        const std::size_t row = static_cast<std::size_t>(y) * stride;
        // The last row and the last column pair with themselves, which never counts.
        const std::size_t down = y + 1 < height ? stride : 0;
        for (std::size_t x = 0; x < stride; ++x) {
            const std::size_t at = row + x;
            if (pixels[at] == background) {
                continue;
            }
            count(counts[0], at, x + 1 < stride ? at + 1 : at);
            count(counts[1], at, at + down);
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
