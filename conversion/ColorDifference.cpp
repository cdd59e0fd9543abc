// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/ColorDifference.h"

#include "conversion/VectorClones.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace quadrino {

namespace {

double length(double x, double y) {
    // hypot guards against overflow that CIELAB's small values never reach, at several times
    // the cost.
    return std::sqrt(x * x + y * y);
}

double seventhPower(double value) {
    const double cube = value * value * value;
    return cube * cube * value;
}

// The polynomials below are summed by Estrin's scheme, in pairs of terms and then pairs of pairs,
// rather than by Horner's: the chain of dependent operations is a few steps long instead of two
// a term, so that a loop over many pairs is not held up waiting on each one.

// The angle of (x, y) for x > 0, in radians, within 2e-8: the polynomial of Abramowitz and Stegun
// (4.4.49) on the ratio or its inverse, at a fraction of std::atan2's cost. Both ways are worked
// out and one chosen, so that a loop of differences runs on vectors.
double arcTangent(double y, double x) {
    const bool steep = std::fabs(y) > x;
    const double ratio = (steep ? x : y) / (steep ? y : x);
    const double r2 = ratio * ratio;
    const double r4 = r2 * r2;
    const double r8 = r4 * r4;
    const double low = (1.0 - 0.3333314528 * r2) + (0.1999355085 - 0.1420889944 * r2) * r4;
    const double high =
        (0.1065626393 - 0.0752896400 * r2) + (0.0429096138 - 0.0161657367 * r2) * r4;
    const double angle = ratio * (low + (high + 0.0028662257 * r8) * r8);
    const double quarterTurn = y > 0.0 ? std::numbers::pi / 2.0 : -std::numbers::pi / 2.0;
    return steep ? quarterTurn - angle : angle;
}

// The sine of an angle from 0 to 60 degrees, in radians, by its Taylor series to the 11th power,
// within 3e-10.
double smallSine(double angle) {
    const double a2 = angle * angle;
    const double a4 = a2 * a2;
    const double low = (1.0 - 1.0 / 6.0 * a2) + (1.0 / 120.0 - 1.0 / 5040.0 * a2) * a4;
    const double high = 1.0 / 362880.0 - 1.0 / 39916800.0 * a2;
    return angle * (low + high * (a4 * a4));
}

// e to the power -x for x from 0 to 13, within 5e-14 of its value: the Taylor series of
// e^(-x / 128) to the 9th power, squared seven times. Each squaring doubles the relative error,
// so the series' own error (below 1e-16 on that small range) ends up about 128 rounding steps
// wide. Unlike std::exp it takes only multiplications and additions, which run on vectors and
// round the same on every machine.
double negativeExp(double x) {
    const double u = x * (1.0 / 128.0);
    const double u2 = u * u;
    const double u4 = u2 * u2;
    const double low = (1.0 - u) + (1.0 / 2.0 - 1.0 / 6.0 * u) * u2;
    const double middle = (1.0 / 24.0 - 1.0 / 120.0 * u) + (1.0 / 720.0 - 1.0 / 5040.0 * u) * u2;
    const double high = 1.0 / 40320.0 - 1.0 / 362880.0 * u;
    double power = low + (middle + high * u4) * u4;
    for (int square = 0; square < 7; ++square) {
        power *= power;
    }
    return power;
}

// Cosines and sines of the constant angles in CIEDE2000's hue weighting, in degrees.
constexpr double cos30 = 0.8660254037844387;
constexpr double sin30 = 0.5;
constexpr double cos6 = 0.9945218953682733;
constexpr double sin6 = 0.1045284632676535;
constexpr double cos63 = 0.4539904997395468;
constexpr double sin63 = 0.8910065241883679;
constexpr double cos275 = 0.0871557427476582;
constexpr double sin275 = -0.9961946980917455;

// How the mean hue of a pair is found: halfway along the shorter arc, from the sum of the chroma
// vectors, which fails where the two hues lie opposite each other; or for opposite hues.
enum class MeanHue { Halfway, OfOpposites };

constexpr double pow25To7 = 6103515625.0; // 25^7

// The CIEDE2000 formula as Sharma, Wu and Dalal set it out (2005), parametric factors 1, in five
// steps: the stretch of the a axis, the chromas and the mean hue, the weighted lightness, chroma
// and hue terms, the blue region's rotation, and their sum. Each step is a short body without
// branches, only choices between values worked out both ways, and with no operations but
// arithmetic and sqrt, which round alike on every processor and in WebAssembly. One pair goes
// through the five in turn; many pairs go through each step in a loop of its own, which runs on
// vectors, and whose iterations overlap in the processor where the whole formula's long chain of
// roots and divisions would leave it waiting. Either way a pair's difference is the same double.
//
// The errors of a reduced picture take one difference per changed pixel, so the hue angles are
// not worked out: the hue difference and the mean hue come from the chroma vectors themselves,
// and the cosines of the mean hue's multiples from the double- and triple-angle identities. With
// p the product of the two chromas, the vector v = c2 (a1, b1) - c1 (a2, b2) is p times the chord
// between the two hues' unit vectors, so |v|^2 / p is the square of the hue difference term;
// s = c2 (a1, b1) + c1 (a2, b2) points along the mean hue, halfway along the shorter arc, except
// where the hues lie opposite and s vanishes: such a pair, one in millions, is worked out again on
// its own, its mean hue at right angles to v. Only the blue region's rotation term needs an
// angle, and only within 85 degrees of its centre at 275, beyond which the term is below 1e-5 of
// the chroma and hue terms and is left out.

// What the rest of the formula needs of a pair once its chromas and mean hue are known.
struct HueTerms {
    double deltaL;
    double deltaC;
    double meanL;
    double meanC;
    // c1 c2, or 1 where either colour is grey, whose v is 0.
    double chromaProduct;
    // |v|^2.
    double chordSquared;
    // The sign of the hue difference in the rotation term: -1 where the hue turns clockwise from
    // the first colour to the second.
    double hueSign;
    // The mean hue as a unit vector: that of the coloured one where the other is grey, a = 1
    // where both are. NaN halfway where the hues lie opposite.
    double meanX;
    double meanY;
};

// How much the a axis of the pair is stretched: greys' most, where the eye tells small
// differences apart best.
[[gnu::always_inline]] inline double stretchOf(const LabColor& first, const LabColor& second) {
    const double meanChroma = (length(first.a, first.b) + length(second.a, second.b)) / 2.0;
    const double meanChroma7 = seventhPower(meanChroma);
    return 0.5 * (1.0 - std::sqrt(meanChroma7 / (meanChroma7 + pow25To7)));
}

template <MeanHue meanHue>
[[gnu::always_inline]] inline HueTerms hueTermsOf(const LabColor& first, const LabColor& second,
                                                  double g) {
    const double a1 = (1.0 + g) * first.a;
    const double a2 = (1.0 + g) * second.a;
    const double b1 = first.b;
    const double b2 = second.b;
    const double c1 = length(a1, b1);
    const double c2 = length(a2, b2);
    const double p = c1 * c2;
    const bool bothColoured = p != 0.0;
    const double vx = c2 * a1 - c1 * a2;
    const double vy = c2 * b1 - c1 * b2;
    // Where one is grey, s is the other's (a, b).
    const double sx = bothColoured ? c2 * a1 + c1 * a2 : a1 + a2;
    const double sy = bothColoured ? c2 * b1 + c1 * b2 : b1 + b2;
    const double sum = length(sx, sy);
    double meanX = 1.0;
    double meanY = 0.0;
    if constexpr (meanHue == MeanHue::OfOpposites) {
        // The formula's mean of opposite hues is the average of their angles from 0 to 360
        // degrees, a right angle counter-clockwise from the hue of the smaller angle: at right
        // angles to v, which runs from the second hue to the first. The smaller angle is the one
        // in the half plane from 0 to 180 degrees where the other is not, else the one the other
        // lies counter-clockwise of.
        const auto upper = [](double a, double b) { return b > 0.0 || (b == 0.0 && a > 0.0); };
        const bool firstSmaller =
            upper(a1, b1) != upper(a2, b2) ? upper(a1, b1) : a1 * b2 - b1 * a2 > 0.0;
        const double scale = (firstSmaller ? 1.0 : -1.0) / length(vx, vy);
        meanX = -vy * scale;
        meanY = vx * scale;
    } else {
        const double inverseSum = 1.0 / (sum > 0.0 ? sum : 1.0);
        // Never where either is grey, as then p is 0.
        const bool opposite = sum < 1e-9 * p;
        meanX = opposite ? NAN : sum > 0.0 ? sx * inverseSum : 1.0;
        meanY = sy * inverseSum;
    }
    return {static_cast<double>(second.l) - first.l,
            c2 - c1,
            (static_cast<double>(first.l) + second.l) / 2.0,
            (c1 + c2) / 2.0,
            bothColoured ? p : 1.0,
            vx * vx + vy * vy,
            a1 * b2 - b1 * a2 < 0.0 ? -1.0 : 1.0,
            meanX,
            meanY};
}

// The squares of the weighted lightness, chroma and hue terms summed, and the two factors of the
// blue region's rotation term but its sine.
struct WeightedTerms {
    double squared;
    // Twice the weighted chroma difference times the hue difference's weight and sign.
    double rotationScale;
    // The square of sqrt(meanC7 / (meanC7 + 25^7)) times the hue difference.
    double rotationSquare;
};

[[gnu::always_inline]] inline WeightedTerms weightedTermsOf(const HueTerms& terms) {
    const double meanX = terms.meanX;
    const double meanY = terms.meanY;
    const double cos2 = meanX * meanX - meanY * meanY;
    const double sin2 = 2.0 * meanX * meanY;
    const double cos3 = meanX * cos2 - meanY * sin2;
    const double sin3 = meanY * cos2 + meanX * sin2;
    const double cos4 = cos2 * cos2 - sin2 * sin2;
    const double sin4 = 2.0 * sin2 * cos2;
    // cos(h - 30), cos(2h), cos(3h + 6) and cos(4h - 63), h the mean hue.
    const double t = 1.0 - 0.17 * (meanX * cos30 + meanY * sin30) + 0.24 * cos2 +
                     0.32 * (cos3 * cos6 - sin3 * sin6) - 0.20 * (cos4 * cos63 + sin4 * sin63);

    const double meanC7 = seventhPower(terms.meanC);
    const double lightOffset = (terms.meanL - 50.0) * (terms.meanL - 50.0);
    const double lightRoot = std::sqrt(20.0 + lightOffset);
    // The lightness weight is this over lightRoot.
    const double lightWeight = lightRoot + 0.015 * lightOffset;
    const double weightC = 1.0 + 0.045 * terms.meanC;
    const double weightH = 1.0 + 0.015 * terms.meanC * t;
    // Five quotients from one division, which costs as much as a dozen multiplications: the
    // reciprocal of the product, times all factors but one, is the reciprocal of that one.
    const double meanC7Plus25To7 = meanC7 + pow25To7;
    const double weights = lightWeight * weightC * weightH;
    const double others = terms.chromaProduct * meanC7Plus25To7;
    const double inverse = 1.0 / (weights * others);
    const double inverseWeights = others * inverse;
    const double inverseOthers = weights * inverse;
    const double l = terms.deltaL * lightRoot * (weightC * weightH) * inverseWeights;
    const double c = terms.deltaC * (lightWeight * weightH) * inverseWeights;
    const double inverseWeightH = (lightWeight * weightC) * inverseWeights;
    const double deltaH2 = terms.chordSquared * meanC7Plus25To7 * inverseOthers;
    return {l * l + c * c + deltaH2 * (inverseWeightH * inverseWeightH),
            2.0 * c * terms.hueSign * inverseWeightH, meanC7 * terms.chordSquared * inverseOthers};
}

// The turn of the mean hue from 275 degrees, the centre of the blue region, in radians, within 90
// degrees either way; towards the far side of the circle, 90 degrees. A mean hue from 360 on
// wraps round to below 5 degrees, which the formula's bell, not wrapping, puts 270 degrees away.
[[gnu::always_inline]] inline double blueTurnOf(double meanX, double meanY) {
    const double towardsBlue = meanX * cos275 + meanY * sin275;
    const bool nearBlue = towardsBlue > 0.0;
    // On the far side, the arctangent of a stand-in that keeps the division finite.
    const double turn = arcTangent(meanY * cos275 - meanX * sin275, nearBlue ? towardsBlue : 1.0);
    return nearBlue ? turn : std::numbers::pi / 2.0;
}

// How far from 275 degrees the rotation term is worked out.
constexpr double blueReach = 85.0 * std::numbers::pi / 180.0;

// Towards the mean hue of 275 degrees chroma and hue differences are turned into each other: the
// rotation term, for a turn within blueReach and the rotation factors of its weighted terms.
[[gnu::always_inline]] inline double rotationOf(double turn, double scale, double square) {
    // The turn in units of the bell's 25 degrees.
    const double blueOffset = turn * (180.0 / (25.0 * std::numbers::pi));
    // Twice the rotation angle of up to 30 degrees, in radians.
    const double blueAngle = std::numbers::pi / 3.0 * negativeExp(blueOffset * blueOffset);
    return -smallSine(blueAngle) * scale * std::sqrt(square);
}

[[gnu::always_inline]] inline double differenceOf(double squared, double rotation) {
    return std::sqrt(std::max(0.0, squared + rotation));
}

// A round of pairs for the loops: each coordinate and each step's result an array of its own,
// so that the loops load and store whole vectors.
struct PairRound {
    static constexpr std::size_t size = 128;
    float firstL[size];
    float firstA[size];
    float firstB[size];
    float secondL[size];
    float secondA[size];
    float secondB[size];
    double stretch[size];
    double deltaL[size];
    double deltaC[size];
    double meanL[size];
    double meanC[size];
    double chromaProduct[size];
    double chordSquared[size];
    double hueSign[size];
    double meanX[size];
    double meanY[size];
    double squared[size];
    double rotationScale[size];
    double rotationSquare[size];
    double turn[size];
    double rotation[size];
    // The pairs in the blue region, which need a rotation term, and their terms gathered.
    std::uint8_t blue[size];
    double blueTurn[size];
    double blueScale[size];
    double blueSquare[size];
    double blueRotation[size];

    LabColor first(std::size_t i) const { return {firstL[i], firstA[i], firstB[i]}; }
    LabColor second(std::size_t i) const { return {secondL[i], secondA[i], secondB[i]}; }
    HueTerms hueTerms(std::size_t i) const {
        return {deltaL[i],       deltaC[i],  meanL[i], meanC[i], chromaProduct[i],
                chordSquared[i], hueSign[i], meanX[i], meanY[i]};
    }
    void setHueTerms(std::size_t i, const HueTerms& terms) {
        deltaL[i] = terms.deltaL;
        deltaC[i] = terms.deltaC;
        meanL[i] = terms.meanL;
        meanC[i] = terms.meanC;
        chromaProduct[i] = terms.chromaProduct;
        chordSquared[i] = terms.chordSquared;
        hueSign[i] = terms.hueSign;
        meanX[i] = terms.meanX;
        meanY[i] = terms.meanY;
    }
};

// The differences of count pairs, at most a round's, into differences.
QUADRINO_VECTOR_CLONES void roundDifferences(PairRound& round, const LabColor* first,
                                             const LabColor* second, double* differences,
                                             std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        round.firstL[i] = first[i].l;
        round.firstA[i] = first[i].a;
        round.firstB[i] = first[i].b;
        round.secondL[i] = second[i].l;
        round.secondA[i] = second[i].a;
        round.secondB[i] = second[i].b;
    }
    for (std::size_t i = 0; i < count; ++i) {
        round.stretch[i] = stretchOf(round.first(i), round.second(i));
    }
    for (std::size_t i = 0; i < count; ++i) {
        round.setHueTerms(
            i, hueTermsOf<MeanHue::Halfway>(round.first(i), round.second(i), round.stretch[i]));
    }
    // Opposite hues, a pair in millions, are worked out again as such, once a look over the
    // round on vectors has found any.
    std::int64_t opposites = 0;
    for (std::size_t i = 0; i < count; ++i) {
        opposites |= round.meanX[i] != round.meanX[i] ? 1 : 0;
    }
    if (opposites != 0) {
        for (std::size_t i = 0; i < count; ++i) {
            if (round.meanX[i] != round.meanX[i]) {
                round.setHueTerms(i, hueTermsOf<MeanHue::OfOpposites>(
                                         round.first(i), round.second(i), round.stretch[i]));
            }
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const WeightedTerms weighted = weightedTermsOf(round.hueTerms(i));
        round.squared[i] = weighted.squared;
        round.rotationScale[i] = weighted.rotationScale;
        round.rotationSquare[i] = weighted.rotationSquare;
        round.turn[i] = blueTurnOf(round.meanX[i], round.meanY[i]);
        round.rotation[i] = 0.0;
    }
    // Only pairs in the blue region, from none to all of a picture's, take the exponential and
    // the sine, gathered together and scattered back.
    std::size_t blueCount = 0;
    for (std::size_t i = 0; i < count; ++i) {
        round.blue[blueCount] = static_cast<std::uint8_t>(i);
        blueCount += round.turn[i] < blueReach ? 1 : 0;
    }
    for (std::size_t k = 0; k < blueCount; ++k) {
        const std::size_t i = round.blue[k];
        round.blueTurn[k] = round.turn[i];
        round.blueScale[k] = round.rotationScale[i];
        round.blueSquare[k] = round.rotationSquare[i];
    }
    for (std::size_t k = 0; k < blueCount; ++k) {
        round.blueRotation[k] =
            rotationOf(round.blueTurn[k], round.blueScale[k], round.blueSquare[k]);
    }
    for (std::size_t k = 0; k < blueCount; ++k) {
        round.rotation[round.blue[k]] = round.blueRotation[k];
    }
    for (std::size_t i = 0; i < count; ++i) {
        differences[i] = differenceOf(round.squared[i], round.rotation[i]);
    }
}

} // namespace

double colorDifference(const LabColor& first, const LabColor& second) {
    const double stretch = stretchOf(first, second);
    HueTerms terms = hueTermsOf<MeanHue::Halfway>(first, second, stretch);
    if (terms.meanX != terms.meanX) {
        terms = hueTermsOf<MeanHue::OfOpposites>(first, second, stretch);
    }
    const WeightedTerms weighted = weightedTermsOf(terms);
    const double turn = blueTurnOf(terms.meanX, terms.meanY);
    return differenceOf(
        weighted.squared,
        turn < blueReach ? rotationOf(turn, weighted.rotationScale, weighted.rotationSquare) : 0.0);
}

void colorDifferences(const LabColor* first, const LabColor* second, double* differences,
                      std::size_t count) {
    PairRound round;
    for (std::size_t start = 0; start < count; start += PairRound::size) {
        roundDifferences(round, first + start, second + start, differences + start,
                         std::min(PairRound::size, count - start));
    }
}

} // namespace quadrino
