// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/support/CellStrategies.h"

#include "conversion/ConversionSteps.h"

#include <algorithm>

namespace quadrino::test {

// Grows a rectangle of one colour from an uncovered pixel (x, y), starting at 1 by 1 and stopping
// at the picture's edge or the span limits. One chooser fixes the width first, another the height,
// and a third runs both and compares areas. They only read the placement, and share one signature
// so that callers can loop over the list at the end.
Extent rowsFirstCell(const CellPlacement& placement, int x, int y) {
    const CompactRows& rows = placement.rows();
    const ColorValue color = placement.pixel(x, y);
    const int widthLimit = std::min(rows.width() - x, detail::maxColumnSpan);
    int width = 1;
    // A column covered until row 3 is free at y = 3 but stops the run at y = 2.
    while (width < widthLimit && placement.pixel(x + width, y) == color &&
           placement.coveredUntil(x + width) <= y) {
        ++width;
    }
    // No earlier rectangle reaches below (x, y) in these columns: one that did would cover the
    // row y as well, and these pixels are uncovered there.
    const int heightLimit = std::min(rows.height() - y, detail::maxRowSpan);
    int height = 1;
    for (; height < heightLimit; ++height) {
        // A row held once with the one above it repeats the run as that one did.
        if (rows.row(y + height) == rows.row(y + height - 1)) {
            continue;
        }
        const ColorValue* const below = rows.row(y + height) + x;
        if (std::any_of(below, below + width, [color](ColorValue c) { return c != color; })) {
            break;
        }
    }
    return {width, height};
}

Extent columnsFirstCell(const CellPlacement& placement, int x, int y) {
    const CompactRows& rows = placement.rows();
    const ColorValue color = placement.pixel(x, y);
    const int heightLimit = std::min(rows.height() - y, detail::maxRowSpan);
    int height = 1;
    // Column x needs no coverage check going down, for the reason given in rowsFirstCell.
    while (height < heightLimit && placement.pixel(x, y + height) == color) {
        ++height;
    }
    const int widthLimit = std::min(rows.width() - x, detail::maxColumnSpan);
    int width = 1;
    for (; width < widthLimit; ++width) {
        const int column = x + width;
        if (placement.coveredUntil(column) > y) {
            break;
        }
        int row = 0;
        while (row < height && placement.pixel(column, y + row) == color) {
            ++row;
        }
        // One differing pixel rejects the whole column: with height 3 and a mismatch at row 2, the
        // width stays as it was.
        if (row < height) {
            break;
        }
    }
    return {width, height};
}

Extent largerOfBothCell(const CellPlacement& placement, int x, int y) {
    const Extent wide = rowsFirstCell(placement, x, y);
    const Extent tall = columnsFirstCell(placement, x, y);
    // The areas are multiplied as long long so that large spans cannot overflow int. A tie keeps
    // the rows-first cell: 3 by 2 wins over 2 by 3.
    return static_cast<long long>(tall.width) * tall.height >
                   static_cast<long long>(wide.width) * wide.height
               ? tall
               : wide;
}

std::vector<std::pair<CellChooser, const char*>> everyCellChooser() {
    return {{rowsFirstCell, "rows-first"},
            {columnsFirstCell, "columns-first"},
            {largerOfBothCell, "larger-of-both"},
            {fewestBytesCell, "fewest-bytes"}};
}

} // namespace quadrino::test
