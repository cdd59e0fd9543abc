// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"

#include <cstdint>

namespace quadrino {

// The corners of the cells that begin in some rows, worked out in one pass over the pixels: every
// pixel unlike both its left and its upper neighbour begins a cell.
struct CellCorners {
    // A rough weight of the cells: each counts the bytes of a coloured cell, or those of a bare
    // one where it has the background, and those of a span for each of its right and lower
    // neighbours it is like. Times the ratio of bytes to weight of a table measured at a nearby
    // tolerance, the exact one's included, the whole picture's foretells a reduced picture's
    // bytes: measured on gradients, logos and grain, that ratio drifts by a few per cent for each
    // doubling of the tolerance, mostly upwards.
    std::int64_t weight = 0;
    // The cells alone, without their spans: what their "<td>" and colours take.
    std::int64_t cellBytes = 0;
    std::int64_t cells = 0;

    CellCorners& operator+=(const CellCorners& more) {
        weight += more.weight;
        cellBytes += more.cellBytes;
        cells += more.cells;
        return *this;
    }
};

// The corners of the cells that begin in rows first to end - 1 alone, which reads the rows on
// either side of them too: the counts of consecutive ranges add up to the picture's.
CellCorners cellCornersOfRows(const ColorValue* pixels, int width, int height, int first, int end,
                              ColorValue background);

// The fewest bytes the cells of an exact compact table of the pixels can take, from their corners
// over the whole picture (counted against the table's background). A pixel unlike both its left
// and its upper neighbour begins a cell of its own, which names its colour unless that is the
// table's: the background where the picture has it, else at most the colour that begins the most
// cells, whose count is bounded by counting the colours in a few thousand buckets, where they can
// only add up.
std::int64_t fewestCellBytes(const ColorValue* pixels, int width, int height,
                             const CellCorners& corners);

} // namespace quadrino
