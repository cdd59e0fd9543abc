// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"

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

// The CIEDE2000 difference of two colours: about 1 where a careful viewer just tells them apart,
// 100 between black and white.
double colorDifference(const LabColor& first, const LabColor& second);

} // namespace quadrino
