// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"

#include <cstdint>

namespace quadrino {

// A rough weight of a compact table's cells, worked out in one pass over the pixels: every pixel
// unlike both its left and its upper neighbour begins a cell, and counts the bytes of a coloured
// cell, or those of a bare one where it has the background, and those of a span for each of its
// right and lower neighbours it is like. Times the ratio of bytes to weight of a table measured at
// a nearby tolerance, the exact one's included, it foretells a reduced picture's bytes: measured
// on gradients, logos and grain, that ratio drifts by a few per cent for each doubling of the
// tolerance, mostly upwards.
std::int64_t cellCornerWeight(const ColorValue* pixels, int width, int height,
                              ColorValue background);

// The weight of the cells that begin in rows first to end - 1 alone, which reads the rows on
// either side of them too: the weights of consecutive ranges add up to the picture's.
std::int64_t cellCornerWeightOfRows(const ColorValue* pixels, int width, int height, int first,
                                    int end, ColorValue background);

} // namespace quadrino
