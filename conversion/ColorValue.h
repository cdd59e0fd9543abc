// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <cstdint>

namespace quadrino {

// A pixel or background colour: red in bits 0-7, green in bits 8-15, blue in bits 16-23. Two
// colours are the same exactly when their values are equal.
using ColorValue = std::uint32_t;

} // namespace quadrino
