// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/ColorDifference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>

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

// The cube root of a positive, normal value. std::cbrt takes the number apart and together again
// and costs about as much as the rest of a colour's conversion; a first guess from the bits of
// the exponent (within about 3 %) and two steps of Halley's method, which triples the correct
// digits each step, reach double precision for a fraction of that.
double cubeRoot(double value) {
    // memcpy rather than std::bit_cast, which the WebAssembly build's standard library lacks.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    bits = bits / 3 + 0x2A9F7893782DA1CEull;
    double root = 0.0;
    std::memcpy(&root, &bits, sizeof root);
    for (int step = 0; step < 2; ++step) {
        const double cube = root * root * root;
        root *= (cube + 2.0 * value) / (2.0 * cube + value);
    }
    return root;
}

double labCurve(double ratio) {
    return ratio > labEpsilon * labEpsilon * labEpsilon
               ? cubeRoot(ratio)
               : ratio / (3.0 * labEpsilon * labEpsilon) + 4.0 / 29.0;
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

double degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// The hue angle in degrees, 0 to 360; 0 for a grey.
double hueAngle(double b, double a) {
    if (a == 0.0 && b == 0.0) {
        return 0.0;
    }
    const double angle = degrees(std::atan2(b, a));
    return angle < 0.0 ? angle + 360.0 : angle;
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

} // namespace

UniformColor uniformOf(const LabColor& lab) {
    PlanePoint ef = turnedInto({lab.a, lab.b});
    ef.y *= din99Squeeze;
    const double g = length(ef.x, ef.y);
    const double l = din99LightnessScale * std::log1p(din99LightnessRate * lab.l);
    if (g == 0.0) {
        return {static_cast<float>(l), 0.0f, 0.0f};
    }
    const double chroma = std::log1p(din99ChromaRate * g) / din99ChromaScale;
    // The hue is the angle of (e, f) turned back by the same 26 degrees.
    const PlanePoint hue = turnedBack(ef);
    return {static_cast<float>(l), static_cast<float>(chroma * (hue.x / g)),
            static_cast<float>(chroma * (hue.y / g))};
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
    const double red = linear[color & 0xFFu];
    const double green = linear[(color >> 8) & 0xFFu];
    const double blue = linear[(color >> 16) & 0xFFu];
    const double x = 0.4124564 * red + 0.3575761 * green + 0.1804375 * blue;
    const double y = 0.2126729 * red + 0.7151522 * green + 0.0721750 * blue;
    const double z = 0.0193339 * red + 0.1191920 * green + 0.9503041 * blue;
    const double fx = labCurve(x / whiteX);
    const double fy = labCurve(y);
    const double fz = labCurve(z / whiteZ);
    return {static_cast<float>(116.0 * fy - 16.0), static_cast<float>(500.0 * (fx - fy)),
            static_cast<float>(200.0 * (fy - fz))};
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

// The angle of (x, y) for x > 0, in radians, within 2e-8: the polynomial of Abramowitz and Stegun
// (4.4.49) on the ratio or its inverse, at a fraction of std::atan2's cost.
double arcTangent(double y, double x) {
    const bool steep = std::fabs(y) > x;
    const double ratio = steep ? x / y : y / x;
    const double r2 = ratio * ratio;
    const double angle =
        ratio *
        (1.0 + r2 * (-0.3333314528 +
                     r2 * (0.1999355085 +
                           r2 * (-0.1420889944 +
                                 r2 * (0.1065626393 +
                                       r2 * (-0.0752896400 +
                                             r2 * (0.0429096138 +
                                                   r2 * (-0.0161657367 + r2 * 0.0028662257))))))));
    if (!steep) {
        return angle;
    }
    return (y > 0.0 ? std::numbers::pi / 2.0 : -std::numbers::pi / 2.0) - angle;
}

// The sine of an angle from 0 to 60 degrees, in radians, by its Taylor series to the 11th power,
// within 3e-10.
double smallSine(double angle) {
    const double a2 = angle * angle;
    return angle *
           (1.0 -
            a2 / 6.0 *
                (1.0 - a2 / 20.0 * (1.0 - a2 / 42.0 * (1.0 - a2 / 72.0 * (1.0 - a2 / 110.0)))));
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

} // namespace

// The CIEDE2000 formula as Sharma, Wu and Dalal set it out (2005), parametric factors 1. The
// errors of a reduced picture take one difference per changed pixel, so the hue angles are not
// worked out: the hue difference and the mean hue come from the chroma vectors themselves, and
// the cosines of the mean hue's multiples from the double- and triple-angle identities. With p
// the product of the two chromas, the vector v = c2 (a1, b1) - c1 (a2, b2) is p times the chord
// between the two hues' unit vectors, so |v|^2 / p is the square of the hue difference term;
// s = c2 (a1, b1) + c1 (a2, b2) points along the mean hue, halfway along the shorter arc. Only the
// blue region's rotation term needs an angle; more than 90 degrees from its centre at 275 that
// term is below 3e-6 of the chroma and hue terms and is left out.
double colorDifference(const LabColor& first, const LabColor& second) {
    constexpr double pow25To7 = 6103515625.0; // 25^7
    const double meanChroma = (length(first.a, first.b) + length(second.a, second.b)) / 2.0;
    const double meanChroma7 = seventhPower(meanChroma);
    // Greys' a axis is stretched, where the eye tells small differences apart best.
    const double g = 0.5 * (1.0 - std::sqrt(meanChroma7 / (meanChroma7 + pow25To7)));
    const double a1 = (1.0 + g) * first.a;
    const double a2 = (1.0 + g) * second.a;
    const double b1 = first.b;
    const double b2 = second.b;
    const double c1 = length(a1, b1);
    const double c2 = length(a2, b2);

    const double deltaL = static_cast<double>(second.l) - first.l;
    const double deltaC = c2 - c1;
    // The mean hue as a unit vector: that of the coloured one where the other is grey.
    double meanX = 1.0;
    double meanY = 0.0;
    double deltaH2 = 0.0;
    // Whether the hue turns clockwise from the first colour to the second, for the sign of the
    // hue difference in the rotation term.
    bool clockwise = false;
    const double p = c1 * c2;
    if (p != 0.0) {
        const double vx = c2 * a1 - c1 * a2;
        const double vy = c2 * b1 - c1 * b2;
        deltaH2 = (vx * vx + vy * vy) / p;
        clockwise = a1 * b2 - b1 * a2 < 0.0;
        const double sx = c2 * a1 + c1 * a2;
        const double sy = c2 * b1 + c1 * b2;
        const double sum = length(sx, sy);
        if (sum < 1e-9 * p) {
            // Opposite hues: the formula's mean is the average of the two angles.
            const double angle = radians((hueAngle(b1, a1) + hueAngle(b2, a2)) / 2.0);
            meanX = std::cos(angle);
            meanY = std::sin(angle);
        } else {
            meanX = sx / sum;
            meanY = sy / sum;
        }
    } else if (c1 != 0.0 || c2 != 0.0) {
        const double c = c1 != 0.0 ? c1 : c2;
        meanX = (c1 != 0.0 ? a1 : a2) / c;
        meanY = (c1 != 0.0 ? b1 : b2) / c;
    }
    const double cos2 = meanX * meanX - meanY * meanY;
    const double sin2 = 2.0 * meanX * meanY;
    const double cos3 = meanX * cos2 - meanY * sin2;
    const double sin3 = meanY * cos2 + meanX * sin2;
    const double cos4 = cos2 * cos2 - sin2 * sin2;
    const double sin4 = 2.0 * sin2 * cos2;
    // cos(h - 30), cos(2h), cos(3h + 6) and cos(4h - 63), h the mean hue.
    const double t = 1.0 - 0.17 * (meanX * cos30 + meanY * sin30) + 0.24 * cos2 +
                     0.32 * (cos3 * cos6 - sin3 * sin6) - 0.20 * (cos4 * cos63 + sin4 * sin63);

    const double meanL = (static_cast<double>(first.l) + second.l) / 2.0;
    const double meanC = (c1 + c2) / 2.0;
    const double lightOffset = (meanL - 50.0) * (meanL - 50.0);
    const double weightL = 1.0 + 0.015 * lightOffset / std::sqrt(20.0 + lightOffset);
    const double weightC = 1.0 + 0.045 * meanC;
    const double weightH = 1.0 + 0.015 * meanC * t;

    const double l = deltaL / weightL;
    const double c = deltaC / weightC;
    double squared = l * l + c * c + deltaH2 / (weightH * weightH);
    // Towards the mean hue of 275 degrees, the blue region, chroma and hue differences are
    // turned into each other.
    const double towardsBlue = meanX * cos275 + meanY * sin275;
    // The mean hue's turn from 275 degrees, within 90 either way; a mean hue from 360 on wraps
    // round to below 5 degrees, which the formula's bell, not wrapping, puts 270 degrees away.
    const double offset = towardsBlue > 0.0
                              ? degrees(arcTangent(meanY * cos275 - meanX * sin275, towardsBlue))
                              : 90.0;
    if (offset < 85.0) {
        const double blueOffset = offset / 25.0;
        const double blueTurn = 30.0 * std::exp(-blueOffset * blueOffset);
        const double meanC7 = seventhPower(meanC);
        const double rotation =
            -smallSine(radians(2.0 * blueTurn)) * 2.0 * std::sqrt(meanC7 / (meanC7 + pow25To7));
        const double h = (clockwise ? -1.0 : 1.0) * std::sqrt(deltaH2) / weightH;
        squared += rotation * c * h;
    }
    return std::sqrt(std::max(0.0, squared));
}

} // namespace quadrino
