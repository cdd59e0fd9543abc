// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/ColorSpaces.h"

#include "conversion/VectorClones.h"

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

[[gnu::always_inline]] inline double inverseLabCurve(double value) {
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

// Without a branch, so that a loop of conversions keeps to its lanes but for the look-ups.
[[gnu::always_inline]] inline unsigned encodedChannel(double linear, const ChannelBounds& table) {
    // Also false for NaN, which a mean of colours never is.
    const bool lit = linear > 0.0;
    const bool full = linear >= 1.0;
    const double inside = lit && !full ? linear : 0.0;
    // At most one bound lies inside a step, so one compare finishes the look-up; as a select
    // rather than a loop it costs no mispredicted branch.
    const unsigned value =
        table.firstValue[static_cast<std::size_t>(inside * ChannelBounds::steps)];
    const unsigned encoded = value + (table.bounds[value] <= inside ? 1u : 0u);
    return full ? 255u : lit ? encoded : 0u;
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
// Where the processor has AVX2, the loops take four doubles a step instead of SSE2's two: the
// same operations on each lane, so the same floats. Without uniforms, only the CIELAB colours.
namespace {

[[gnu::always_inline]] inline void convertColors(const ColorValue* __restrict colors,
                                                 std::size_t count, LabColor* __restrict labs,
                                                 UniformColor* __restrict uniforms) {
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
        if (uniforms == nullptr) {
            for (std::size_t i = 0; i < size; ++i) {
                new (labs + start + i) LabColor{labL[i], labA[i], labB[i]};
            }
            continue;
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

} // namespace

QUADRINO_VECTOR_CLONES void labAndUniformOf(const ColorValue* __restrict colors, std::size_t count,
                                            LabColor* __restrict labs,
                                            UniformColor* __restrict uniforms) {
    convertColors(colors, count, labs, uniforms);
}

QUADRINO_VECTOR_CLONES void labsOf(const ColorValue* __restrict colors, std::size_t count,
                                   LabColor* __restrict labs) {
    convertColors(colors, count, labs, nullptr);
}

namespace {

// colorOfLab's body, which the batch shares, so that a colour gets the same value either way.
[[gnu::always_inline]] inline ColorValue colorOfLabBody(const LabColor& lab,
                                                        const ChannelBounds& bounds) {
    const double fy = (lab.l + 16.0) / 116.0;
    const double x = whiteX * inverseLabCurve(fy + lab.a / 500.0);
    const double y = inverseLabCurve(fy);
    const double z = whiteZ * inverseLabCurve(fy - lab.b / 200.0);
    const double red = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
    const double green = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
    const double blue = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
    return encodedChannel(red, bounds) | encodedChannel(green, bounds) << 8 |
           encodedChannel(blue, bounds) << 16;
}

} // namespace

ColorValue colorOfLab(const LabColor& lab) {
    return colorOfLabBody(lab, channelBounds());
}

// The arithmetic runs in vector lanes; the look-ups of the channels' bounds are one lane at a
// time, which SSE2 and AVX2 have no gather of bytes for.
QUADRINO_VECTOR_CLONES void colorsOfLabs(const LabColor* __restrict labs, std::size_t count,
                                         ColorValue* __restrict colors) {
    const ChannelBounds& bounds = channelBounds();
    for (std::size_t i = 0; i < count; ++i) {
        colors[i] = colorOfLabBody(labs[i], bounds);
    }
}

} // namespace quadrino
