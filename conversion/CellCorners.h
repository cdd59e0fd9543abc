// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"

#include <cstdint>

namespace quadrino {

// A rough weight of a compact table's cells, worked out in one pass over the pixels: every pixel
// unlike both its left and its upper neighbour begins a cell, and counts the bytes of a coloured
// cell, or those of a bare one where it has the background. Times the ratio of bytes to weight of
// a table measured at a nearby tolerance it foretells a reduced picture's bytes; that ratio drifts
// slowly with the tolerance, by a few per cent for each quarter more.
std::int64_t cellCornerWeight(const ColorValue* pixels, int width, int height,
                              ColorValue background);

} // namespace quadrino
