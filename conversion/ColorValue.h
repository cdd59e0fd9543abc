// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <cstdint>

namespace quadrino {

// A pixel or background colour: red in bits 0-7, green in bits 8-15, blue in bits 16-23. Two
// colours are the same exactly when their values are equal.
using ColorValue = std::uint32_t;

// A background no pixel has, for "no background": real colour values keep their top byte 0, so
// every opaque cell differs from it and gets its bgcolor, while transparent holes, given this
// value, get none. Its hex text is never written, since only cells that differ from the background
// are.
inline constexpr ColorValue noBackground = 0x01000000;

} // namespace quadrino
