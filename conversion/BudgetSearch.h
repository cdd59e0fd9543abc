// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorReduction.h"
#include "conversion/ConversionRequest.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace quadrino {

// A picture as a lossy compact table shows it, and what it cost.
struct ReducedPicture {
    std::vector<ColorValue> pixels;
    // The tolerance it was reduced with; 0 for the exact picture.
    double tolerance = 0.0;
    // The output's bytes, line ends included.
    std::int64_t bytes = 0;
    ReductionError error{};
};

// The bytes of the whole output for pixels of the reduction's size (row by row), as the request
// writes it, the pixels reduced at the tolerance given (which lets a caller keep the output of the
// fit it will be asked to write).
using OutputMeasure = std::function<std::int64_t(const ColorValue* pixels, double tolerance)>;

// Reduces the picture as lossy asks: at its tolerance when it gives no budget; else the exact
// picture, at tolerance 0, when its table fits the budget, and otherwise the reduction of the
// smallest tolerance found whose output fits. Every fit is measured whole, so the budget holds for
// the bytes written, page and line ends included; a reduction whose cells' corners foretell a table
// well over the budget is taken as over without laying its table out. The search over the tolerance
// interpolates in the logarithms of the tolerance and the bytes, which fall nearly in a line, so a
// handful of measurements find the fit.
//
// Throws ConversionError (BudgetUnreachable) when even the largest tolerance allowed does not fit.
// The reduction is taken over: the reduced picture's pixels end up in the original's storage.
ReducedPicture reduceToRequest(ColorReduction source, const LossyCompact& lossy,
                               const OutputMeasure& measure);

} // namespace quadrino
