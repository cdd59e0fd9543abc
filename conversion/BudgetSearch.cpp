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
// Measurements that narrow the bracket once a tolerance that fits is found.
constexpr int refiningTries = 5;
// Where the search starts, for each time the exact table is over the budget.
constexpr double firstToleranceShare = 0.3;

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
    Trial over{0.0, exact.bytes};
    std::optional<ReducedPicture> fit;
    auto tryAt = [&](double tolerance) {
        ReducedPicture trial = reduceAt(tolerance);
        // A smaller tolerance that fits is the better picture; a larger one that does not fit
        // narrows the bracket.
        if (trial.bytes <= budget) {
            if (!fit || tolerance < fit->tolerance) {
                fit = std::move(trial);
            }
        } else if (tolerance > over.tolerance) {
            over = Trial{tolerance, trial.bytes};
        }
    };

    // First a tolerance that fits. Measured on gradients, it grows about in step with how far the
    // exact table is over the budget; from there the tolerance grows at least twofold a step
    // (bytes can stay flat for a while, as over anti-aliased edges) and at most fourfold (they
    // can also fall off a cliff, as over noise).
    const double overBy = static_cast<double>(exact.bytes) / static_cast<double>(budget);
    double tolerance = std::min(firstToleranceShare * overBy, largest);
    while (true) {
        tryAt(tolerance);
        if (fit || tolerance >= largest) {
            break;
        }
        const double step = 1.2 * static_cast<double>(over.bytes) / static_cast<double>(budget);
        tolerance = std::min(tolerance * std::clamp(step, 2.0, 4.0), largest);
    }
    if (!fit) {
        throw unreachable(budget);
    }

    // Then the bracket between the largest tolerance over the budget and the smallest that fits
    // narrows: each next tolerance lies on the line through its ends in log tolerance against log
    // bytes, kept a quarter of the bracket away from either end so that every trial narrows it.
    for (int tries = 0; tries < refiningTries; ++tries) {
        const bool closeEnough =
            static_cast<double>(fit->bytes) >= closeEnoughShare * static_cast<double>(budget) ||
            fit->tolerance <= over.tolerance * closeEnoughRatio;
        if (closeEnough) {
            break;
        }
        const Trial high{fit->tolerance, fit->bytes};
        if (over.tolerance <= 0.0) {
            // Nothing but the exact table is known over the budget: halve towards it.
            tryAt(high.tolerance / 2.0);
            continue;
        }
        const double span = std::log(high.tolerance / over.tolerance);
        tryAt(std::clamp(interpolated(over, high, static_cast<double>(budget)),
                         over.tolerance * std::exp(0.25 * span),
                         high.tolerance * std::exp(-0.25 * span)));
    }
    return finished(std::move(*fit));
}

} // namespace quadrino
