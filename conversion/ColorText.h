// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"

#include <cstdint>
#include <string>

namespace quadrino {

// One upper-case hexadecimal digit for 0-15; empty text for any other value.
std::string HexDigit(std::int32_t value);

// Six hexadecimal digits in the red-green-blue order of an HTML colour, e.g. 0x0000FF -> "FF0000".
// Bits 24-31 are ignored.
std::string ColorToHex(ColorValue color);

// Decimal digits, a leading "-" for negative values, no grouping.
std::string integerText(std::int32_t value);

// Fixed-point text with exactly five decimals after rounding to at most five significant digits
// and at most five decimals, halves away from zero: 100.0 / 3 -> "33.33300", 0.390625 ->
// "0.39063". separator is written in place of the decimal point. Magnitudes that round to 100000
// or more, which no share of a picture reaches, are written as "d.ddddE+n" instead.
std::string percentText(double value, char separator);

} // namespace quadrino
