#pragma once

#include "conversion/ColorValue.h"

#include <QRgb>

namespace platform {

// Qt keeps red in bits 16-23 and blue in bits 0-7; a colour value has them the other way round and
// no alpha at all, so a half-transparent pixel reads as its plain colour.
constexpr quadrino::ColorValue colorValueOf(QRgb rgb) {
    return static_cast<quadrino::ColorValue>(qRed(rgb)) |
           static_cast<quadrino::ColorValue>(qGreen(rgb)) << 8 |
           static_cast<quadrino::ColorValue>(qBlue(rgb)) << 16;
}

} // namespace platform
