// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/BudgetSearch.h"

#include "conversion/CellCorners.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace quadrino {

namespace {

// The search ends once the fit it holds uses this share of the budget or more, or once the
// tolerances that fit and that do not lie this close together. Where bytes fall off a cliff, as
// under grain, each of the last few per cent of tolerance costs a reduction, and the fit changes
// little or not at all.
constexpr double closeEnoughShare = 0.95;
constexpr double closeEnoughRatio = 1.06;
// Measurements that narrow the bracket once a tolerance that fits is found.
constexpr int refiningTries = 5;
// The share of the budget the narrowing aims at.
constexpr double aimedShare = 0.985;
// Pictures of gradients, whose bytes fall from the smallest tolerances on, and of flat areas,
// whose bytes hold until the tolerance reaches across their edges, are searched a little apart.
// The exact table's bytes per weight of its cells' corners tell them apart: near 1 its cells are
// mostly single pixels and small blocks (1.03 to 1.07 on the badge and icon measured), where
// large blocks' spans and sizes add a quarter or more on logos and text (1.28 to 1.41).
constexpr double flatBytesPerCorner = 1.2;
// The slope of log bytes against log tolerance assumed before two trials give one: measured
// between the first trials, -0.3 to -1.3 on gradients and -0.2 to -0.45 on flat areas. Slopes
// flatter than the steepest assumed are taken as that, as bytes can stay flat for a while.
constexpr double typicalSlope = -0.5;
constexpr double flatTypicalSlope = -0.4;
constexpr double steepestAssumed = -0.15;
// How far one step towards a fit may go, as a factor of the tolerance.
constexpr double smallestStep = 1.5;
constexpr double largestStep = 8.0;
// Where the search starts, for each time the exact table is over the budget. A first trial
// nearer the fit bends the line the narrowing follows less; on flat areas it is still short of
// the edges and only makes the step from it longer.
constexpr double firstToleranceShare = 0.5;
constexpr double flatFirstToleranceShare = 0.3;

// The shortest step down from a fit along a slope the neighbours' differences foretell.
constexpr double shortestStepDown = 1.05;
// The steepest slope taken from them.
constexpr double steepestForetold = -8.0;

// The slope of log share against log tolerance of the neighbours' differences over the half
// octave below the tolerance, or below the largest smaller tolerance that some pairs still
// differ by more than; nullopt where no slope shows.
std::optional<double> slopeBelow(const NeighbourDifferences& differences, double tolerance) {
    constexpr double span = 1.5;
    while (tolerance > 1e-3 && differences.shareOver(tolerance) <= 0.0) {
        tolerance /= 1.25;
    }
    const double above = differences.shareOver(tolerance);
    const double below = differences.shareOver(tolerance / span);
    if (above <= 0.0 || below <= above) {
        return std::nullopt;
    }
    return std::max(std::log(above / below) / std::log(span), steepestForetold);
}

struct Trial {
    double tolerance;
    // Measured, or foretold where the trial was taken as over the budget without measuring.
    std::int64_t bytes;
    // Which of the two pixel buffers holds its reduction, while it is the fit.
    std::size_t buffer = 0;
};

// How far over the budget the cells' corners must foretell a reduction for it to be taken as over
// without measuring its table: while looking for a first fit, where the table measured nearest
// may be the exact one, and while narrowing, where one was measured a step away.
constexpr double foretoldFarOver = 1.5;
constexpr double foretoldOver = 1.05;
// How far over the budget a reduction stopped part way through must be foretold from the fit's
// spread of corners: from a quarter of the rows on, that forecast was at most a third over the
// bytes on the grain that strays most, so a reduction that fits is never taken as over.
constexpr double extrapolatedFarOver = 1.4;

// The weight of a reduction's cells' corners over the rows finished at each of its reports, and
// over all its rows.
struct CornerProfile {
    std::vector<std::int64_t> weightAbove;
    std::int64_t total = 0;
};

// A measured table's bytes per weight of its cells' corners, at its tolerance.
struct BytesPerCorner {
    double tolerance;
    double ratio;
};

// The original picture's cells' corners: their weight over its first rows, for each number of
// rows (a reduction stopped part way through is foretold as its rows' weight in the same
// proportion to the whole), and all of them.
struct OriginalCorners {
    std::vector<std::int64_t> weightAbove;
    CellCorners total;
};

OriginalCorners cornersByRow(const ColorValue* pixels, int width, int height,
                             ColorValue background) {
    OriginalCorners corners;
    corners.weightAbove.assign(static_cast<std::size_t>(height) + 1, 0);
    for (int y = 0; y < height; ++y) {
        const CellCorners ofRow = cellCornersOfRows(pixels, width, height, y, y + 1, background);
        corners.weightAbove[static_cast<std::size_t>(y) + 1] =
            corners.weightAbove[static_cast<std::size_t>(y)] + ofRow.weight;
        corners.total += ofRow;
    }
    return corners;
}

// The corners of the cells that begin in every eighth row.
CellCorners everyEighthRow(const ColorValue* pixels, int width, int height, ColorValue background) {
    CellCorners sampled;
    for (int y = 0; y < height; y += 8) {
        sampled += cellCornersOfRows(pixels, width, height, y, y + 1, background);
    }
    return sampled;
}

// Whether nearly every cell is a single pixel: spans take under a fiftieth of the weight.
bool singlePixels(const CellCorners& corners) {
    return corners.weight - corners.cellBytes <= corners.weight / 50;
}

} // namespace

ReducedPicture reduceToRequest(ColorReduction source, const LossyCompact& lossy,
                               const OutputMeasure& measure) {
    const double largest = std::min(lossy.tolerance.value_or(maxTolerance), maxTolerance);
    const int width = source.width();
    const int height = source.height();
    const ColorValue background = source.background();

    // Under a budget the exact table comes first: when it fits it is the answer, and nothing is
    // reduced. Where nearly every cell is a single pixel, as in a photograph, the corners foretell
    // it within a per cent or so, and it is not laid out once its cells alone are over the budget.
    // Elsewhere its bytes per corner weight (1.0 to 1.4 on logos, icons and text) aim the first
    // trials, which a guessed ratio would lose more than the table costs. Every eighth row tells
    // which it is, at next to no cost where the table fits.
    const ColorValue* const original = source.originalPixels();
    std::optional<OriginalCorners> originalCorners;
    std::optional<std::int64_t> exactBytes;
    if (lossy.maxBytes) {
        if (largest > 0.0 && singlePixels(everyEighthRow(original, width, height, background))) {
            originalCorners = cornersByRow(original, width, height, background);
        }
        if (!originalCorners || !singlePixels(originalCorners->total) ||
            fewestCellBytes(original, width, height, originalCorners->total) <= *lossy.maxBytes) {
            exactBytes = measure(original, 0.0);
            if (*exactBytes <= *lossy.maxBytes) {
                return ReducedPicture{source.releaseOriginal(), 0.0, *exactBytes};
            }
        }
    }
    // The fewest bytes measured, for the message when nothing fits.
    std::int64_t smallest = exactBytes.value_or(std::numeric_limits<std::int64_t>::max());
    // The pixels of two trials, the best fit's and the one being measured, in the reduction's own
    // block, whose huge pages they share: filled whole again and again, a fresh picture's worth of
    // small pages would cost a fault per thousand pixels.
    static_assert(ColorReduction::reducedPictures >= 2);
    const std::size_t pixelCount =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    ColorValue* const buffers[] = {source.reducedPicture(0), source.reducedPicture(1)};
    // Which buffer the next trial is reduced into.
    std::size_t spare = 0;
    // The tables measured, the exact one first once there is a budget to search under.
    std::vector<BytesPerCorner> measured;
    // The ratio of bytes to corner weight at a tolerance, interpolated in log tolerance between
    // the nearest tables measured on either side, or that of the nearest on one side; the exact
    // table's only while it is the one measured.
    const auto ratioAt = [&](double tolerance) {
        const BytesPerCorner* below = nullptr;
        const BytesPerCorner* above = nullptr;
        for (const BytesPerCorner& known : measured) {
            if (known.tolerance <= 0.0) {
                continue;
            }
            if (known.tolerance <= tolerance && (!below || known.tolerance > below->tolerance)) {
                below = &known;
            }
            if (known.tolerance > tolerance && (!above || known.tolerance < above->tolerance)) {
                above = &known;
            }
        }
        if (below && above) {
            const double share = std::log(tolerance / below->tolerance) /
                                 std::log(above->tolerance / below->tolerance);
            return below->ratio * std::pow(above->ratio / below->ratio, share);
        }
        if (below || above) {
            return (below ? below : above)->ratio;
        }
        return measured.front().ratio;
    };
    // The reduction at a tolerance and its bytes: measured, unless takenAsOver finds the bytes
    // its cells' corners foretell far enough over the budget, below the largest tolerance (which
    // is always measured, for the smallest size when nothing fits). The corners of the rows
    // reduced so far already foretell at least that much where the reduction is far over, and
    // then it stops there.
    //
    // The rest of a reduction stopped part way through is foretold from the fit's reduction where
    // there is one: the same picture at a nearby tolerance, its corners spread over the rows about
    // as the trial's are (within a third either way from a quarter of the rows on, on the grain
    // that strays most). Before there is a fit, from the original's, which strays several times
    // as far until the last rows.
    CornerProfile profile;
    CornerProfile fitProfile;
    auto reduceAt = [&](double tolerance, auto takenAsOver, auto stoppedAsOver) {
        ColorValue* const pixels = buffers[spare];
        const double ratio = ratioAt(tolerance);
        const bool mayStop = tolerance < largest;
        std::int64_t weight = 0;
        int rowsWeighed = 0;
        profile.weightAbove.clear();
        // The last row finished is left for the next range, as its cells' spans need the row
        // below it.
        const auto weighUpTo = [&](int end) {
            weight += cellCornersOfRows(pixels, width, height, rowsWeighed, end, background).weight;
            rowsWeighed = end;
        };
        // Reports come after the same rows on every reduction of the picture.
        const auto fitReported = [&] {
            return profile.weightAbove.size() <= fitProfile.weightAbove.size();
        };
        const auto shareWeighed = [&] {
            const auto share = [](std::int64_t part, std::int64_t whole) {
                return static_cast<double>(std::max<std::int64_t>(part, 1)) /
                       static_cast<double>(std::max<std::int64_t>(whole, 1));
            };
            if (fitReported()) {
                return share(fitProfile.weightAbove[profile.weightAbove.size() - 1],
                             fitProfile.total);
            }
            const std::vector<std::int64_t>& above = originalCorners->weightAbove;
            return share(above[static_cast<std::size_t>(rowsWeighed)], above.back());
        };
        const auto goOn = [&](int rowsFinished) {
            weighUpTo(rowsFinished - 1);
            profile.weightAbove.push_back(weight);
            const double soFar = static_cast<double>(weight) * ratio;
            std::optional<Trial> foretold;
            if (fitReported() && 4 * rowsWeighed >= height) {
                foretold = Trial{tolerance, static_cast<std::int64_t>(soFar / shareWeighed())};
            }
            return !stoppedAsOver(Trial{tolerance, static_cast<std::int64_t>(soFar)}, foretold);
        };
        if (!source.reduce(tolerance, pixels,
                           mayStop ? ColorReduction::RowsFinished(goOn)
                                   : ColorReduction::RowsFinished())) {
            const double foretold = static_cast<double>(weight) * ratio / shareWeighed();
            return Trial{tolerance, static_cast<std::int64_t>(foretold), spare};
        }
        weighUpTo(height);
        profile.total = weight;
        const double foretold = static_cast<double>(std::max<std::int64_t>(weight, 1)) * ratio;
        const Trial foretoldTrial{tolerance, static_cast<std::int64_t>(foretold), spare};
        if (mayStop && takenAsOver(foretoldTrial)) {
            return foretoldTrial;
        }
        const Trial trial{tolerance, measure(pixels, tolerance), spare};
        measured.push_back({tolerance, static_cast<double>(trial.bytes) /
                                           static_cast<double>(std::max<std::int64_t>(weight, 1))});
        smallest = std::min(smallest, trial.bytes);
        return trial;
    };
    auto unreachable = [&](std::int64_t budget) {
        RequestProblem problem{RequestProblem::Kind::BudgetUnreachable};
        problem.maxBytes = budget;
        problem.smallestBytes = smallest;
        return ConversionError(problem);
    };
    // The chosen trial as the reduced picture, its pixels in the original's storage, which
    // nothing needs once the error is known.
    auto finished = [&](const Trial& trial) {
        const ColorValue* const pixels = buffers[trial.buffer];
        ReducedPicture reduced{{}, trial.tolerance, trial.bytes, source.errorOf(pixels)};
        reduced.pixels = source.releaseOriginal();
        std::copy_n(pixels, pixelCount, reduced.pixels.begin());
        return reduced;
    };

    if (!lossy.maxBytes) {
        ColorValue* const pixels = buffers[0];
        source.reduce(largest, pixels);
        return finished({largest, measure(pixels, largest), 0});
    }
    const std::int64_t budget = *lossy.maxBytes;
    if (largest <= 0.0) {
        throw unreachable(budget);
    }
    if (!originalCorners) {
        originalCorners = cornersByRow(original, width, height, background);
    }
    const double originalWeight =
        static_cast<double>(std::max<std::int64_t>(originalCorners->total.weight, 1));
    const std::int64_t exactForetold =
        exactBytes.value_or(static_cast<std::int64_t>(originalWeight));
    measured.push_back({0.0, static_cast<double>(exactForetold) / originalWeight});

    // The largest tolerance known not to fit, with its bytes, and the best fit so far.
    Trial over{0.0, exactForetold};
    std::optional<Trial> fit;
    // Which end of the bracket the last trial moved, for the Illinois rule below.
    int lastMoved = 0;
    auto tryAt = [&](double tolerance, auto takenAsOver, auto stoppedAsOver) {
        const Trial trial = reduceAt(tolerance, takenAsOver, stoppedAsOver);
        // A smaller tolerance that fits is the better picture, whose pixels are kept; a larger
        // one that does not fit narrows the bracket.
        if (trial.bytes <= budget) {
            if (!fit || tolerance < fit->tolerance) {
                fit = trial;
                spare = 1 - trial.buffer;
                std::swap(fitProfile, profile);
            }
            lastMoved = lastMoved > 0 ? lastMoved + 1 : 1;
        } else {
            if (tolerance > over.tolerance) {
                over = trial;
            }
            lastMoved = lastMoved < 0 ? lastMoved - 1 : -1;
        }
    };
    const double target = aimedShare * static_cast<double>(budget);

    // First a tolerance that fits. Measured on gradients, it grows about in step with how far the
    // exact table is over the budget; on grainy pictures and text it lies nearer the tolerance
    // over which only the budget's share of neighbouring pairs still differ, and the larger of the
    // two is tried first. From there each step follows the slope of log bytes against log
    // tolerance between the last two trials (a typical slope before there are two), as far as
    // that line meets the budget, and at least half again as far.
    const double overBy = static_cast<double>(exactForetold) / static_cast<double>(budget);
    const bool flat = measured.front().ratio >= flatBytesPerCorner;
    const double slopeBeforeTwo = flat ? flatTypicalSlope : typicalSlope;
    const NeighbourDifferences differences = source.neighbourDifferences();
    double tolerance = std::min(
        std::max((flat ? flatFirstToleranceShare : firstToleranceShare) * overBy,
                 differences.toleranceForShare(target / static_cast<double>(exactForetold))),
        largest);
    Trial previous{0.0, exactForetold};
    // The step from the last trial over the budget, along the slope from the one before.
    const auto stepFrom = [&](const Trial& last) {
        double slope = slopeBeforeTwo;
        if (previous.tolerance > 0.0 && previous.bytes != last.bytes) {
            slope = std::min(
                std::log(static_cast<double>(last.bytes) / static_cast<double>(previous.bytes)) /
                    std::log(last.tolerance / previous.tolerance),
                steepestAssumed);
        }
        return std::exp(std::log(target / static_cast<double>(last.bytes)) / slope);
    };
    // Here the forecast may come from the exact table alone, and the bytes per weight mostly
    // grow with the tolerance, so it strays by up to a fifth or so, mostly short: a reduction is
    // taken as over the budget unmeasured where the forecast is far over it, or over it and so
    // far that the step from it is the longest allowed, which the step from its true bytes
    // would most likely be too.
    const auto farOver = [&](const Trial& foretold) {
        const auto bytes = static_cast<double>(foretold.bytes);
        return bytes > foretoldFarOver * static_cast<double>(budget) ||
               (bytes > static_cast<double>(budget) && stepFrom(foretold) >= largestStep);
    };
    // A reduction stopped part way through is foretold from the share of the original's corners
    // above its last row, which strays more; it stops only where its next step is the longest
    // allowed whatever the rest of its rows add, so that the steps stay those of whole forecasts.
    const auto overByTheLongestStep = [&](const Trial& atLeast, const std::optional<Trial>&) {
        return static_cast<double>(atLeast.bytes) > static_cast<double>(budget) &&
               stepFrom(atLeast) >= largestStep;
    };
    while (true) {
        tryAt(tolerance, farOver, overByTheLongestStep);
        if (fit || tolerance >= largest) {
            break;
        }
        const double step = stepFrom(over);
        previous = over;
        tolerance = std::min(tolerance * std::clamp(step, smallestStep, largestStep), largest);
    }
    if (!fit) {
        throw unreachable(budget);
    }

    // A reduction between two tables measured is foretold within a few per cent.
    const auto clearlyOver = [&](const Trial& foretold) {
        return static_cast<double>(foretold.bytes) > foretoldOver * static_cast<double>(budget);
    };
    // The bytes of an end of the bracket aim the next trial, so a reduction stops part way
    // through only where it is far over the budget, where they aim it least: where the rows
    // reduced so far are, or from a quarter of the rows on, where the fit's spread of corners
    // foretells the whole to be.
    const auto farOverAtLeast = [&](const Trial& atLeast, const std::optional<Trial>& foretold) {
        return static_cast<double>(atLeast.bytes) > foretoldFarOver * static_cast<double>(budget) ||
               (foretold && static_cast<double>(foretold->bytes) >
                                extrapolatedFarOver * static_cast<double>(budget));
    };

    // Then the bracket between the largest tolerance over the budget and the smallest that fits
    // narrows by false position in log tolerance against log bytes, aimed a little under the
    // budget so that a trial lands in the band that ends the search rather than just over it.
    // When one end has stayed put twice running, its bytes count half (the Illinois rule), which
    // keeps a curved line from creeping up on the fit from one side.
    double overWeight = 1.0;
    double fitWeight = 1.0;
    for (int tries = 0; tries < refiningTries; ++tries) {
        const bool closeEnough =
            static_cast<double>(fit->bytes) >= closeEnoughShare * static_cast<double>(budget) ||
            fit->tolerance <= over.tolerance * closeEnoughRatio;
        if (closeEnough) {
            break;
        }
        if (over.tolerance <= 0.0) {
            // Nothing but the exact table is known over the budget: step down along the slope
            // the neighbours' differences give just below the fit, or the typical one where that
            // is flatter. On grainy pictures, whose bytes fall off a cliff, that slope is steep
            // and the step short, so it may be shorter than a step up.
            const std::optional<double> foretold = slopeBelow(differences, fit->tolerance);
            const double slope = std::min(foretold.value_or(slopeBeforeTwo), slopeBeforeTwo);
            const double shortest = foretold ? shortestStepDown : smallestStep;
            const double step =
                std::exp(std::log(target / static_cast<double>(fit->bytes)) / slope);
            tryAt(fit->tolerance * std::clamp(step, 1.0 / largestStep, 1.0 / shortest), clearlyOver,
                  farOverAtLeast);
            continue;
        }
        if (lastMoved >= 2) {
            overWeight /= 2.0;
            fitWeight = 1.0;
        } else if (lastMoved <= -2) {
            fitWeight /= 2.0;
            overWeight = 1.0;
        } else {
            overWeight = 1.0;
            fitWeight = 1.0;
        }
        const double lowX = std::log(over.tolerance);
        const double highX = std::log(fit->tolerance);
        const double lowY = std::log(static_cast<double>(over.bytes) / target) * overWeight;
        const double highY = std::log(static_cast<double>(fit->bytes) / target) * fitWeight;
        double x =
            lowY == highY ? (lowX + highX) / 2.0 : lowX + lowY * (highX - lowX) / (lowY - highY);
        // Never at either end, where a trial would tell nothing new.
        const double margin = 0.1 * (highX - lowX);
        x = std::clamp(x, lowX + margin, highX - margin);
        if (static_cast<double>(fit->bytes) < 0.5 * target) {
            x = std::max(x, (lowX + highX) / 2.0);
        }
        tryAt(std::exp(x), clearlyOver, farOverAtLeast);
    }
    return finished(*fit);
}

} // namespace quadrino
