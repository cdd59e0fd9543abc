// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorSpaces.h"
#include "conversion/ColorValue.h"

#include <array>
#include <cstdint>

namespace quadrino {

// How the colours of neighbouring painted pixels (each with the one to its right and the one
// below) differ, over the pairs of distinct colours in every other row, in CIEDE2000 units as
// DIN99o distance gives them. A cell of the compact table ends where neighbours differ, so the
// share of pairs that differ by more than a tolerance foretells roughly how the table shrinks as
// neighbours within it merge: closely on grainy pictures, from below on gradients, where rectangles
// grow from a seed and stop sooner than pairs alone would allow. The budget search takes its first
// step from it.
class NeighbourDifferences {
public:
    NeighbourDifferences(int width, int height, const ColorValue* pixels,
                         const UniformColor* uniform, ColorValue background);

    // The share of the pairs of distinct colours that differ by more than the tolerance; 0 when
    // there are none.
    double shareOver(double tolerance) const;

    // The smallest tolerance over which at most that share of the pairs differ (0 to 1), read to
    // a sixteenth of an octave.
    double toleranceForShare(double share) const;

private:
    // Bins of the squared distance by its float's exponent and top three bits of mantissa: eight
    // to an octave of the square, sixteen to an octave of the distance.
    static constexpr int binsPerOctave = 8;
    static constexpr int lowestExponent = -16;
    static constexpr int octaves = 32;
    static constexpr int binCount = octaves * binsPerOctave;
    static int binOf(float squaredDistance);
    // The squared distance, in DIN99o, where bin begins.
    static double binStart(int bin);

    // Pairs whose squared distance falls in or above each bin.
    std::array<std::int64_t, binCount + 1> m_atOrAbove{};
};

} // namespace quadrino
