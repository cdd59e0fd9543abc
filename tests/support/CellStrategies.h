// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// Ways of choosing the compact table's rectangles other than the one the table uses: the bench
// compares their bytes with it, and the tests lay pictures out with each, so that the writer is
// held to every shape of layout a chooser may hand it.

#include "conversion/CellChoice.h"

#include <utility>
#include <vector>

namespace quadrino::test {

// As wide as the row's run allows, then as tall as every row below repeats that run.
Extent rowsFirstCell(const CellPlacement& placement, int x, int y);
// As tall as the column allows, then as wide as the columns beside repeat that column.
Extent columnsFirstCell(const CellPlacement& placement, int x, int y);
// Both of the above, keeping the one that covers more pixels.
Extent largerOfBothCell(const CellPlacement& placement, int x, int y);

// Every chooser with its name, the table's own last.
std::vector<std::pair<CellChooser, const char*>> everyCellChooser();

} // namespace quadrino::test
