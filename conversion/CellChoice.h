// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"
#include "conversion/CompactRows.h"

namespace quadrino {

// A rectangle's size in picture pixels.
struct Extent {
    int width;
    int height;
};

// What a way of choosing rectangles sees while the compact layout places them: the pixels, and
// how far down earlier rectangles reach in each column.
class CellPlacement {
public:
    CellPlacement(const CompactRows& rows, const int* coveredUntil)
        : m_rows(rows)
        , m_coveredUntil(coveredUntil) {}

    const CompactRows& rows() const { return m_rows; }
    ColorValue pixel(int x, int y) const { return m_rows.row(y)[x]; }
    // The first row below the rectangles placed so far in column x.
    int coveredUntil(int x) const { return m_coveredUntil[x]; }

private:
    const CompactRows& m_rows;
    const int* m_coveredUntil;
};

// Chooses the rectangle whose top left corner is pixel (x, y), which no rectangle covers yet. The
// layout scans the pixels row by row and asks at every pixel that is like its right or lower
// neighbour; the rectangle must hold pixels of (x, y)'s colour only, none that an earlier one
// covers, and span at most maxColumnSpan columns and maxRowSpan rows.
using CellChooser = Extent (*)(const CellPlacement& placement, int x, int y);

// The compact table's way: of every widest rectangle for each height (the run of the first row,
// narrowed to what each row below repeats), the one that covers the most pixels per byte of its
// cell's markup. Measured by bench/compact_strategies against the other ways, it gave the fewest
// bytes on every picture tried, and its cost stays small because a pixel unlike its right and
// lower neighbours, most of a photograph, never reaches it.
Extent fewestBytesCell(const CellPlacement& placement, int x, int y);

} // namespace quadrino
