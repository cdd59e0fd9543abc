// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"

#include <cstddef>

namespace quadrino {

// A colour in CIELAB under the D65 white of sRGB: L from 0 (black) to 100 (white), a from green
// to red, b from blue to yellow.
struct LabColor {
    float l;
    float a;
    float b;
};

// The sRGB colour value in CIELAB.
LabColor labOf(ColorValue color);

// The sRGB colour value nearest a CIELAB colour, channels clamped to the gamut.
ColorValue colorOfLab(const LabColor& lab);

// colorOfLab(labs[i]) into colors[i] for count colours, the same values a few times faster than
// one by one.
void colorsOfLabs(const LabColor* labs, std::size_t count, ColorValue* colors);

// A colour in DIN99o: CIELAB with its lightness and chroma compressed and its a-b plane turned
// and squeezed so that plain Euclidean distance follows the CIEDE2000 difference closely. Where
// colours are compared many times over, as in growing rectangles, that distance costs a few
// multiplications where CIEDE2000 costs a dozen calls of trigonometry.
struct UniformColor {
    float l;
    float a;
    float b;
};

// How much farther apart two neighbouring colours are in DIN99o than by CIEDE2000, as the median
// over colours a few steps apart on each channel; nine pairs in ten lie between 0.99 and 1.45.
// A CIEDE2000 tolerance times this is the same tolerance in DIN99o.
inline constexpr double uniformPerCiede2000 = 1.2;

UniformColor uniformOf(const LabColor& lab);
LabColor labOfUniform(const UniformColor& color);

// labOf(colors[i]) into labs[i] and uniformOf of that into uniforms[i] for count colours, the
// same floats several times faster than one by one, as the conversions run side by side in SIMD
// lanes. The three arrays must not overlap.
void labAndUniformOf(const ColorValue* colors, std::size_t count, LabColor* labs,
                     UniformColor* uniforms);

// labOf(colors[i]) into labs[i] for count colours, the same floats as labAndUniformOf's.
void labsOf(const ColorValue* colors, std::size_t count, LabColor* labs);

// The square of the Euclidean distance of two DIN99o colours.
inline float squaredDistance(const UniformColor& first, const UniformColor& second) {
    const float l = first.l - second.l;
    const float a = first.a - second.a;
    const float b = first.b - second.b;
    return l * l + a * a + b * b;
}

} // namespace quadrino
