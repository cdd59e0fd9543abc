// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/ColorDifference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <numbers>
#include <type_traits>

namespace quadrino {

namespace {

// The D65 white point of sRGB, in XYZ with Y = 1.
constexpr double whiteX = 0.95047;
constexpr double whiteZ = 1.08883;

// CIELAB's split between its cube-root part and the linear part near black.
constexpr double labEpsilon = 6.0 / 29.0;

// Each 8-bit sRGB channel as linear light: 256 values, so converting a pixel costs no power.
const std::array<double, 256>& linearChannels() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> values{};
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double channel = static_cast<double>(i) / 255.0;
            values[i] =
                channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        }
        return values;
    }();
    return table;
}

// The double with these bits, and the bits of a double: memcpy rather than std::bit_cast, which
// the WebAssembly build's standard library lacks.
double fromBits(std::uint64_t bits) {
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint64_t bitsOf(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A whole number below 2^52 less a small whole offset, as a double: 2^52 with the number in its low
// bits, less 2^52 and the offset in one exact subtraction. Converting a 64-bit integer has no SIMD
// instruction before AVX-512, so a loop that did it would not vectorise.
double wholeNumberLess(std::uint64_t number, double offset) {
    return fromBits(0x4330000000000000 | number) - (0x1p52 + offset);
}

// 1.5 * 2^52, whose unit in the last place is 1: added to a number within 2^51 of 0, it rounds it
// to a whole number, which the low bits of the sum then hold.
constexpr double roundingShift = 0x1.8p52;
constexpr std::uint64_t roundingShiftBits = 0x4338000000000000;

// The bits of 1.5 * 2^52 plus a third of a number below 2^34, rounded down. Integer division has no
// SIMD instruction either; in double, (n - 1) / 3 lies within a third of the quotient rounded
// down (n = 0 included), and its rounding errors stay below 2^-18 there, so adding 1.5 * 2^52
// rounds it to that quotient.
std::uint64_t shiftedThird(std::uint64_t number) {
    return bitsOf(wholeNumberLess(number, 1.0) * (1.0 / 3.0) + roundingShift);
}

// A third of the bits of a positive double, rounded down, exactly as the integer division gives it:
// a third of the high 32 bits first, then of what is left (below 3 * 2^32).
std::uint64_t thirdOf(std::uint64_t bits) {
    // 1.5 * 2^52's own bits fall off the top.
    const std::uint64_t highThird = shiftedThird(bits >> 32) << 32;
    const std::uint64_t rest = bits - highThird - (highThird + highThird);
    return highThird + (shiftedThird(rest) - roundingShiftBits);
}

// The cube root of a positive, normal value. std::cbrt takes the number apart and together again
// and costs about as much as the rest of a colour's conversion; a first guess from the bits of
// the exponent (within about 3 %) and two steps of Halley's method, which triples the correct
// digits each step, reach double precision for a fraction of that. Zero gives a finite number,
// so the lanes of a vectorised loop that discard the root never compute with NaN.
[[gnu::always_inline]] inline double cubeRoot(double value) {
    double root = fromBits(thirdOf(bitsOf(value)) + 0x2A9F7893782DA1CEull);
    for (int step = 0; step < 2; ++step) {
        const double cube = root * root * root;
        root *= (cube + 2.0 * value) / (2.0 * cube + value);
    }
    return root;
}

// The root and the line are both worked out and one is chosen, so that a loop over colours has
// no branch.
[[gnu::always_inline]] inline double labCurve(double ratio) {
    const double root = cubeRoot(ratio);
    const double line = ratio / (3.0 * labEpsilon * labEpsilon) + 4.0 / 29.0;
    return ratio > labEpsilon * labEpsilon * labEpsilon ? root : line;
}

// ln(1 + x) for x from 0 to about 20, within about an ulp, from + - * / and bits alone, so that it
// vectorises (std::log1p is a call) and gives the same double in every build and instruction set.
// 1 + x is 2^k m with m from sqrt(1/2) to sqrt(2), and ln m = 2 atanh(s) with s = f / (2 + f),
// f = m - 1 and |s| at most 0.172. Written as ln m = f - (f^2 / 2 - s (f^2 / 2 + R)), with
// R = 2 s^2 / 3 + 2 s^4 / 5 + ... the atanh series' tail, the exact f carries the result and
// rounding touches only the smaller terms, so s needs only a few correct digits. What the
// rounding of 1 + x lost is added back as its share of the sum.
[[gnu::always_inline]] inline double logOnePlus(double x) {
    const double sum = 1.0 + x;
    // Exact, as sum - 1 is.
    const double lost = x - (sum - 1.0);
    constexpr std::uint64_t sqrtHalfBits = 0x3FE6A09E667F3BCD;
    // Mantissas from sqrt(2) on are carried into the next power of two.
    const std::uint64_t shifted = bitsOf(sum) + (0x3FF0000000000000 - sqrtHalfBits);
    const double power = wholeNumberLess(shifted >> 52, 1023.0);
    const double m = fromBits((shifted & 0x000FFFFFFFFFFFFF) + sqrtHalfBits);
    const double f = m - 1.0;
    // One division serves both quotients, f / (2 + f) and lost / sum.
    const double inverse = 1.0 / ((2.0 + f) * sum);
    const double s = f * sum * inverse;
    const double correction = lost * (2.0 + f) * inverse;
    const double s2 = s * s;
    const double s4 = s2 * s2;
    // R by the polynomial in s^2 of degree 7 nearest it, by Remez's exchange, over |s| up to
    // 0.172: s R then strays by less than 1e-18 of ln m, as the series itself would only after
    // ten terms. In pairs, so that fewer multiplications wait for each other.
    const double r = s2 * ((0x1.55555555555d6p-1 + s2 * 0x1.999999996e443p-2) +
                           s4 * (0x1.2492494f006e8p-2 + s2 * 0x1.c71c48c001cd7p-3) +
                           (s4 * s4) * ((0x1.7467f53287000p-3 + s2 * 0x1.39794d6f110cbp-3) +
                                        s4 * 0x1.307f1f8b56d7cp-3));
    const double halfSquare = 0.5 * f * f;
    // ln 2 as a double of 21 significant bits, which times a small power is exact, and the rest.
    constexpr double ln2High = 0x1.62e42p-1;
    constexpr double ln2Low = 0x1.fdf473de6af28p-22;
    return power * ln2High +
           (power * ln2Low + correction + (f - (halfSquare - s * (halfSquare + r))));
}

double inverseLabCurve(double value) {
    return value > labEpsilon ? value * value * value
                              : 3.0 * labEpsilon * labEpsilon * (value - 4.0 / 29.0);
}

double encodedValue(double linear) {
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

// Where each encoded channel value begins in linear light, and a coarse index into those bounds,
// so that a channel is found by a table look-up and a compare instead of a power or a binary
// search (whose mispredicted branches cost more than the rest of a colour's conversion).
struct ChannelBounds {
    // The linear light at which the encoding rounds up from each value to the next, and past
    // the last one a bound no light reaches, so that the look-up needs no check of the end.
    std::array<double, 256> bounds{};
    // For each of the equal steps of linear light, the value its start encodes to. The steps are
    // finer than the closest two bounds (those near black, 1 / (255 * 12.92) apart), so at most
    // one bound lies inside a step.
    static constexpr int steps = 4096;
    std::array<std::uint8_t, steps> firstValue{};
};

const ChannelBounds& channelBounds() {
    static const ChannelBounds table = [] {
        ChannelBounds table;
        for (std::size_t i = 0; i + 1 < table.bounds.size(); ++i) {
            // Bisects for the smallest linear value whose encoding rounds to i + 1.
            double low = 0.0;
            double high = 1.0;
            for (int step = 0; step < 64; ++step) {
                const double middle = (low + high) / 2.0;
                if (std::lround(encodedValue(middle) * 255.0) > static_cast<long>(i)) {
                    high = middle;
                } else {
                    low = middle;
                }
            }
            table.bounds[i] = high;
        }
        table.bounds.back() = std::numeric_limits<double>::infinity();
        for (int step = 0; step < ChannelBounds::steps; ++step) {
            const double start = static_cast<double>(step) / ChannelBounds::steps;
            table.firstValue[static_cast<std::size_t>(step)] = static_cast<std::uint8_t>(
                std::upper_bound(table.bounds.begin(), table.bounds.end() - 1, start) -
                table.bounds.begin());
        }
        return table;
    }();
    return table;
}

unsigned encodedChannel(double linear) {
    // Also false for NaN, which a mean of colours never is.
    if (!(linear > 0.0)) {
        return 0;
    }
    if (linear >= 1.0) {
        return 255;
    }
    const ChannelBounds& table = channelBounds();
    // At most one bound lies inside a step, so one compare finishes the look-up; as a select
    // rather than a loop it costs no mispredicted branch.
    const unsigned value =
        table.firstValue[static_cast<std::size_t>(linear * ChannelBounds::steps)];
    return value + (table.bounds[value] <= linear ? 1u : 0u);
}

// DIN99o's constants (DIN 6176): the a-b plane is turned by 26 degrees and its second axis
// squeezed, then lightness and chroma are compressed logarithmically.
constexpr double turnCos = 0.8987940462991670; // cos 26 degrees
constexpr double turnSin = 0.4383711467890774; // sin 26 degrees
constexpr double din99Squeeze = 0.83;
constexpr double din99LightnessScale = 303.67;
constexpr double din99LightnessRate = 0.0039;
constexpr double din99ChromaRate = 0.075;
constexpr double din99ChromaScale = 0.0435;

// A point of the a-b plane, or of DIN99o's.
struct PlanePoint {
    double x;
    double y;
};

// The point turned by DIN99o's 26 degrees: clockwise into its plane, counter-clockwise back.
PlanePoint turnedInto(PlanePoint point) {
    return {point.x * turnCos + point.y * turnSin, -point.x * turnSin + point.y * turnCos};
}
PlanePoint turnedBack(PlanePoint point) {
    return {point.x * turnCos - point.y * turnSin, point.x * turnSin + point.y * turnCos};
}

double length(double x, double y) {
    // hypot guards against overflow that CIELAB's small values never reach, at several times
    // the cost.
    return std::sqrt(x * x + y * y);
}

// A colour's X, Y and Z over the white's.
struct WhiteRatios {
    double x;
    double y;
    double z;
};

[[gnu::always_inline]] inline WhiteRatios whiteRatiosOf(double red, double green, double blue) {
    const double x = 0.4124564 * red + 0.3575761 * green + 0.1804375 * blue;
    const double y = 0.2126729 * red + 0.7151522 * green + 0.0721750 * blue;
    const double z = 0.0193339 * red + 0.1191920 * green + 0.9503041 * blue;
    return {x / whiteX, y, z / whiteZ};
}

// The bits of a double whose sign is set exactly when CIELAB's curve is its cube root at a ratio,
// as for all but the darkest colours. GCC vectorises ANDs of these on SSE2, where it vectorises
// no count of comparisons.
[[gnu::always_inline]] inline std::uint64_t aboveTheLine(double ratio) {
    return bitsOf(labEpsilon * labEpsilon * labEpsilon - ratio);
}

// labOf's body from the ratios on, which the batches share, so that a colour gets the same floats
// either way. Free of branches, so that it vectorises; always inlined, as a loop that calls it
// would not be. Where no ratio can be on the curve's line, the curve is the cube root alone: the
// same floats without the line's division.
template <bool MaybeOnTheLine>
[[gnu::always_inline]] inline LabColor labOfRatios(const WhiteRatios& ratios) {
    const auto curve = [](double ratio) {
        return MaybeOnTheLine ? labCurve(ratio) : cubeRoot(ratio);
    };
    const double fx = curve(ratios.x);
    const double fy = curve(ratios.y);
    const double fz = curve(ratios.z);
    return {static_cast<float>(116.0 * fy - 16.0), static_cast<float>(500.0 * (fx - fy)),
            static_cast<float>(200.0 * (fy - fz))};
}

// uniformOf's body, which the batches share, free of branches and inlined as labOfRatios is.
[[gnu::always_inline]] inline UniformColor uniformOfLab(const LabColor& lab) {
    PlanePoint ef = turnedInto({lab.a, lab.b});
    ef.y *= din99Squeeze;
    const double g = length(ef.x, ef.y);
    const double l = din99LightnessScale * logOnePlus(din99LightnessRate * lab.l);
    // The hue is the angle of (e, f) turned back by the same 26 degrees. A grey has none and
    // takes (0, 0), positive zeros whatever the signs of its a and b.
    const PlanePoint hue = turnedBack(ef);
    const bool grey = g == 0.0;
    // The compressed chroma over the length of (e, f), in one division where the chroma and the
    // unit vector of the hue took three.
    const double perHue = logOnePlus(din99ChromaRate * g) / (din99ChromaScale * (grey ? 1.0 : g));
    const auto a = static_cast<float>(perHue * hue.x);
    const auto b = static_cast<float>(perHue * hue.y);
    return {static_cast<float>(l), grey ? 0.0f : a, grey ? 0.0f : b};
}

} // namespace

UniformColor uniformOf(const LabColor& lab) {
    return uniformOfLab(lab);
}

LabColor labOfUniform(const UniformColor& color) {
    const double l = std::expm1(color.l / din99LightnessScale) / din99LightnessRate;
    const double chroma = length(color.a, color.b);
    if (chroma == 0.0) {
        return {static_cast<float>(l), 0.0f, 0.0f};
    }
    const double g = std::expm1(din99ChromaScale * chroma) / din99ChromaRate;
    const PlanePoint hue = turnedInto({color.a / chroma, color.b / chroma});
    const PlanePoint ab = turnedBack({g * hue.x, g * hue.y / din99Squeeze});
    return {static_cast<float>(l), static_cast<float>(ab.x), static_cast<float>(ab.y)};
}

LabColor labOf(ColorValue color) {
    const auto& linear = linearChannels();
    return labOfRatios<true>(whiteRatiosOf(linear[color & 0xFFu], linear[(color >> 8) & 0xFFu],
                                           linear[(color >> 16) & 0xFFu]));
}

// Loops over labOf's and uniformOf's bodies, which the compiler vectorises: no calls, no branches,
// a chunk of colours at a time through arrays of one channel each. SSE2 has no gathers, and GCC
// vectorises neither the emulated gathers of doubles beside 32-bit colours nor stores of three
// floats a colour there, so the look-ups and the interleaving have loops of their own.
// Where the processor has AVX2, the loops take four doubles a step instead of SSE2's two, chosen
// when the program is loaded: the same operations on each lane, so the same floats (AVX2 does not
// bring FMA, and contraction is off). GCC's clones on x86-64 Linux only; clang and WebAssembly
// take the one build.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
__attribute__((target_clones("avx2", "default")))
#endif
void labAndUniformOf(const ColorValue* __restrict colors, std::size_t count,
                     LabColor* __restrict labs, UniformColor* __restrict uniforms) {
    const auto& linear = linearChannels();
    constexpr std::size_t chunk = 64;
    std::array<double, chunk> red;
    std::array<double, chunk> green;
    std::array<double, chunk> blue;
    std::array<double, chunk> ratioX;
    std::array<double, chunk> ratioY;
    std::array<double, chunk> ratioZ;
    std::array<float, chunk> labL;
    std::array<float, chunk> labA;
    std::array<float, chunk> labB;
    std::array<float, chunk> uniformL;
    std::array<float, chunk> uniformA;
    std::array<float, chunk> uniformB;
    for (std::size_t start = 0; start < count; start += chunk) {
        const std::size_t size = std::min(chunk, count - start);
        for (std::size_t i = 0; i < size; ++i) {
            const ColorValue color = colors[start + i];
            red[i] = linear[color & 0xFFu];
            green[i] = linear[(color >> 8) & 0xFFu];
            blue[i] = linear[(color >> 16) & 0xFFu];
        }
        std::uint64_t allAbove = ~std::uint64_t{0};
        for (std::size_t i = 0; i < size; ++i) {
            const WhiteRatios ratios = whiteRatiosOf(red[i], green[i], blue[i]);
            ratioX[i] = ratios.x;
            ratioY[i] = ratios.y;
            ratioZ[i] = ratios.z;
            allAbove &= aboveTheLine(ratios.x) & aboveTheLine(ratios.y) & aboveTheLine(ratios.z);
        }
        const auto toLab = [&](auto maybeOnTheLine) {
            for (std::size_t i = 0; i < size; ++i) {
                const LabColor lab =
                    labOfRatios<decltype(maybeOnTheLine)::value>({ratioX[i], ratioY[i], ratioZ[i]});
                labL[i] = lab.l;
                labA[i] = lab.a;
                labB[i] = lab.b;
            }
        };
        // Most chunks of a picture have no colour dark enough for the line, whose division
        // then need not be worked out.
        if ((allAbove >> 63) == 0) {
            toLab(std::true_type{});
        } else {
            toLab(std::false_type{});
        }
        for (std::size_t i = 0; i < size; ++i) {
            const UniformColor uniform = uniformOfLab({labL[i], labA[i], labB[i]});
            uniformL[i] = uniform.l;
            uniformA[i] = uniform.a;
            uniformB[i] = uniform.b;
        }
        for (std::size_t i = 0; i < size; ++i) {
            // The arrays may be raw storage, as the colour block of a reduction is.
            new (labs + start + i) LabColor{labL[i], labA[i], labB[i]};
            new (uniforms + start + i) UniformColor{uniformL[i], uniformA[i], uniformB[i]};
        }
    }
}

ColorValue colorOfLab(const LabColor& lab) {
    const double fy = (lab.l + 16.0) / 116.0;
    const double x = whiteX * inverseLabCurve(fy + lab.a / 500.0);
    const double y = inverseLabCurve(fy);
    const double z = whiteZ * inverseLabCurve(fy - lab.b / 200.0);
    const double red = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
    const double green = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
    const double blue = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
    return encodedChannel(red) | encodedChannel(green) << 8 | encodedChannel(blue) << 16;
}

namespace {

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

// On x86-64 Linux, GCC builds the loops twice, for the SSE2 every such processor has and for
// AVX2, whose vectors hold twice as many doubles, and the loader picks the one the processor runs.
// AVX2 brings no fused multiply-add, so the two round alike. Clang, and so the WebAssembly build
// and the fuzzers, build the one loop.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define QUADRINO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define QUADRINO_VECTOR_CLONES
#endif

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
