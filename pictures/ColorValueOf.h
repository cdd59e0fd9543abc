// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"

#include <QRgb>

namespace pictures {

// Qt keeps red in bits 16-23 and blue in bits 0-7; a colour value has them the other way round and
// no alpha at all, so a half-transparent pixel reads as its plain colour.
constexpr quadrino::ColorValue colorValueOf(QRgb rgb) {
    return static_cast<quadrino::ColorValue>(qRed(rgb)) |
           static_cast<quadrino::ColorValue>(qGreen(rgb)) << 8 |
           static_cast<quadrino::ColorValue>(qBlue(rgb)) << 16;
}

// One scan line of a 32-bit QImage into colour values: the loop every picture adapter runs once a
// row, kept in one place so that each reads pixels the same way.
inline void colorValuesOf(const QRgb* row, int width, quadrino::ColorValue* out) {
    for (int x = 0; x < width; ++x) {
        out[x] = colorValueOf(row[x]);
    }
}

} // namespace pictures
