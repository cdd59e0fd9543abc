// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/CellChoice.h"

#include "conversion/CompactMarkup.h"
#include "conversion/ConversionSteps.h"

#include <algorithm>

namespace quadrino {

namespace {

int digitCount(int value) {
    int count = 1;
    for (; value >= 10; value /= 10) {
        ++count;
    }
    return count;
}

// The bytes of the markup of a cell of that size in picture pixels, its colour aside. The spans
// it gets in the table may be smaller where columns or rows fold, which is not known yet.
int spanBytes(int width, int height) {
    int bytes = 4; // "<td" and ">"
    if (width > 1) {
        bytes += static_cast<int>(detail::colspanAttribute.size()) + digitCount(width);
    }
    if (height > 1) {
        bytes += static_cast<int>(detail::rowspanAttribute.size()) + digitCount(height);
    }
    return bytes;
}

} // namespace

Extent fewestBytesCell(const CellPlacement& placement, int x, int y) {
    const CompactRows& rows = placement.rows();
    const ColorValue color = placement.pixel(x, y);
    const int colorBytes =
        color == rows.uncolored() ? 0 : static_cast<int>(detail::bgcolorAttribute.size()) + 6;
    const int widthLimit = std::min(rows.width() - x, detail::maxColumnSpan);
    int width = 1;
    while (width < widthLimit && placement.pixel(x + width, y) == color &&
           placement.coveredUntil(x + width) <= y) {
        ++width;
    }
    // Pixels per byte compared as cross products: area * bestBytes > bestArea * bytes.
    Extent best{width, 1};
    long long bestArea = width;
    long long bestBytes = spanBytes(width, 1) + colorBytes;
    const int heightLimit = std::min(rows.height() - y, detail::maxRowSpan);
    for (int height = 2; height <= heightLimit; ++height) {
        const ColorValue* const row = rows.row(y + height - 1);
        // A row held once with the one above it repeats the run as that one did.
        if (row != rows.row(y + height - 2)) {
            int run = 0;
            while (run < width && row[x + run] == color) {
                ++run;
            }
            if (run == 0) {
                break;
            }
            width = run;
        }
        const long long area = static_cast<long long>(width) * height;
        const long long bytes = spanBytes(width, height) + colorBytes;
        if (area * bestBytes > bestArea * bytes) {
            best = {width, height};
            bestArea = area;
            bestBytes = bytes;
        }
    }
    return best;
}

} // namespace quadrino
