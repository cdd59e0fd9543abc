// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/BudgetSearch.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quadrino {

namespace {

// The search ends once the fit it holds uses this share of the budget or more, or once the
// tolerances that fit and that do not lie this close together.
constexpr double closeEnoughShare = 0.97;
constexpr double closeEnoughRatio = 1.04;
// Measurements of reduced pictures, besides the exact one and the final check of the largest
// tolerance.
constexpr int maxTries = 6;
// Where the search starts: about where a careful viewer starts to see a difference.
constexpr double firstTolerance = 1.0;

struct Trial {
    double tolerance;
    std::int64_t bytes;
};

// The tolerance at which the line through two trials, in log tolerance against log bytes, meets
// the budget.
double interpolated(const Trial& first, const Trial& second, double budget) {
    const double x1 = std::log(first.tolerance);
    const double x2 = std::log(second.tolerance);
    const double y1 = std::log(static_cast<double>(first.bytes));
    const double y2 = std::log(static_cast<double>(second.bytes));
    if (y1 == y2 || x1 == x2) {
        return std::sqrt(first.tolerance * second.tolerance);
    }
    return std::exp(x1 + (std::log(budget) - y1) * (x2 - x1) / (y2 - y1));
}

} // namespace

ReducedPicture reduceToRequest(const ColorReduction& source, const LossyCompact& lossy,
                               const OutputMeasure& measure) {
    const double largest = std::min(lossy.tolerance.value_or(maxTolerance), maxTolerance);
    // The fewest bytes measured, for the message when nothing fits.
    std::int64_t smallest = 0;
    auto reduceAt = [&](double tolerance) {
        ReducedPicture reduced{source.reduced(tolerance), tolerance};
        reduced.bytes = measure(reduced.pixels);
        smallest = smallest == 0 ? reduced.bytes : std::min(smallest, reduced.bytes);
        return reduced;
    };
    auto unreachable = [&](std::int64_t budget) {
        RequestProblem problem{RequestProblem::Kind::BudgetUnreachable};
        problem.maxBytes = budget;
        problem.smallestBytes = smallest;
        return ConversionError(problem);
    };
    auto finished = [&](ReducedPicture reduced) {
        reduced.error = source.errorOf(reduced.pixels);
        return reduced;
    };

    if (!lossy.maxBytes) {
        return finished(reduceAt(largest));
    }
    const std::int64_t budget = *lossy.maxBytes;
    ReducedPicture exact = reduceAt(0.0);
    if (exact.bytes <= budget || largest <= 0.0) {
        if (exact.bytes > budget) {
            throw unreachable(budget);
        }
        return finished(std::move(exact));
    }

    // The largest tolerance known not to fit, with its bytes, and the best fit so far.
    std::optional<Trial> over;
    std::optional<ReducedPicture> fit;
    double tolerance = std::min(firstTolerance, largest);
    for (int tries = 0; tries < maxTries; ++tries) {
        ReducedPicture trial = reduceAt(tolerance);
        const Trial point{tolerance, trial.bytes};
        if (trial.bytes <= budget) {
            fit = std::move(trial);
        } else {
            over = point;
        }
        if (fit && (static_cast<double>(fit->bytes) >= closeEnoughShare * static_cast<double>(budget) ||
                    (over && fit->tolerance <= over->tolerance * closeEnoughRatio))) {
            break;
        }
        if (!fit && tolerance >= largest) {
            break;
        }
        // The next tolerance: on the line through the two trials that bracket the budget, or,
        // before one fits, on the line from the exact table through the last trial. It stays
        // inside the bracket, a little away from its ends so that each trial narrows it.
        const Trial low = over ? *over : Trial{tolerance, trial.bytes};
        double next;
        if (fit && over) {
            const Trial high{fit->tolerance, fit->bytes};
            next = interpolated(low, high, static_cast<double>(budget));
            const double span = std::log(high.tolerance / low.tolerance);
            next = std::clamp(next, low.tolerance * std::exp(0.15 * span),
                              high.tolerance * std::exp(-0.15 * span));
        } else if (fit) {
            // Every trial so far fits: go down, towards the exact table.
            next = tolerance * std::max(0.2, static_cast<double>(fit->bytes) / static_cast<double>(budget) * 0.8);
        } else {
            // None fits yet: bytes fall about as fast as the tolerance grows; aim a little past.
            next = tolerance * std::max(1.5, 1.2 * static_cast<double>(point.bytes) /
                                                  static_cast<double>(budget));
        }
        tolerance = std::min(next, largest);
    }
    if (!fit && tolerance < largest) {
        // The tries ran out short of the largest tolerance: that one is the last word.
        ReducedPicture trial = reduceAt(largest);
        if (trial.bytes <= budget) {
            fit = std::move(trial);
        }
    }
    if (!fit) {
        throw unreachable(budget);
    }
    return finished(std::move(*fit));
}

} // namespace quadrino
