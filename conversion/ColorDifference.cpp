// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/ColorDifference.h"

#include <algorithm>
#include <array>
#include <cmath>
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

double labCurve(double ratio) {
    return ratio > labEpsilon * labEpsilon * labEpsilon
               ? std::cbrt(ratio)
               : ratio / (3.0 * labEpsilon * labEpsilon) + 4.0 / 29.0;
}

double inverseLabCurve(double value) {
    return value > labEpsilon ? value * value * value
                              : 3.0 * labEpsilon * labEpsilon * (value - 4.0 / 29.0);
}

unsigned encodedChannel(double linear) {
    const double encoded =
        linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return static_cast<unsigned>(std::lround(std::clamp(encoded, 0.0, 1.0) * 255.0));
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
// cos and sin of 26 degrees.
constexpr double turnCos = 0.8987940462991670;
constexpr double turnSin = 0.4383711467890774;
constexpr double din99Squeeze = 0.83;
constexpr double din99LightnessScale = 303.67;
constexpr double din99LightnessRate = 0.0039;
constexpr double din99ChromaRate = 0.075;
constexpr double din99ChromaScale = 0.0435;

} // namespace

UniformColor uniformOf(const LabColor& lab) {
    const double e = lab.a * turnCos + lab.b * turnSin;
    const double f = din99Squeeze * (-lab.a * turnSin + lab.b * turnCos);
    const double g = std::sqrt(e * e + f * f);
    const double l = din99LightnessScale * std::log1p(din99LightnessRate * lab.l);
    if (g == 0.0) {
        return {static_cast<float>(l), 0.0f, 0.0f};
    }
    const double chroma = std::log1p(din99ChromaRate * g) / din99ChromaScale;
    // The hue is the angle of (e, f) turned back by the same 26 degrees.
    const double x = (e * turnCos - f * turnSin) / g;
    const double y = (e * turnSin + f * turnCos) / g;
    return {static_cast<float>(l), static_cast<float>(chroma * x), static_cast<float>(chroma * y)};
}

LabColor labOfUniform(const UniformColor& color) {
    const double l = std::expm1(color.l / din99LightnessScale) / din99LightnessRate;
    const double chroma =
        std::sqrt(static_cast<double>(color.a) * color.a + static_cast<double>(color.b) * color.b);
    if (chroma == 0.0) {
        return {static_cast<float>(l), 0.0f, 0.0f};
    }
    const double g = std::expm1(din99ChromaScale * chroma) / din99ChromaRate;
    const double x = color.a / chroma;
    const double y = color.b / chroma;
    const double e = g * (x * turnCos + y * turnSin);
    const double f = g * (-x * turnSin + y * turnCos) / din99Squeeze;
    return {static_cast<float>(l), static_cast<float>(e * turnCos - f * turnSin),
            static_cast<float>(e * turnSin + f * turnCos)};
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

double length(double x, double y) {
    // hypot guards against overflow that CIELAB's small values never reach, at several times
    // the cost.
    return std::sqrt(x * x + y * y);
}

} // namespace

// The CIEDE2000 formula as Sharma, Wu and Dalal set it out (2005), parametric factors 1.
double colorDifference(const LabColor& first, const LabColor& second) {
    constexpr double pow25To7 = 6103515625.0; // 25^7
    const double chroma1 = length(first.a, first.b);
    const double chroma2 = length(second.a, second.b);
    const double meanChroma = (chroma1 + chroma2) / 2.0;
    const double meanChroma7 = seventhPower(meanChroma);
    // Greys' a axis is stretched, where the eye tells small differences apart best.
    const double g = 0.5 * (1.0 - std::sqrt(meanChroma7 / (meanChroma7 + pow25To7)));
    const double a1 = (1.0 + g) * first.a;
    const double a2 = (1.0 + g) * second.a;
    const double c1 = length(a1, first.b);
    const double c2 = length(a2, second.b);
    const double h1 = hueAngle(first.b, a1);
    const double h2 = hueAngle(second.b, a2);

    const double deltaL = static_cast<double>(second.l) - first.l;
    const double deltaC = c2 - c1;
    double deltaHue = 0.0;
    if (c1 * c2 != 0.0) {
        deltaHue = h2 - h1;
        if (deltaHue > 180.0) {
            deltaHue -= 360.0;
        } else if (deltaHue < -180.0) {
            deltaHue += 360.0;
        }
    }
    const double deltaH = 2.0 * std::sqrt(c1 * c2) * std::sin(radians(deltaHue / 2.0));

    const double meanL = (static_cast<double>(first.l) + second.l) / 2.0;
    const double meanC = (c1 + c2) / 2.0;
    double meanHue = h1 + h2;
    if (c1 * c2 != 0.0) {
        if (std::abs(h1 - h2) <= 180.0) {
            meanHue /= 2.0;
        } else if (meanHue < 360.0) {
            meanHue = (meanHue + 360.0) / 2.0;
        } else {
            meanHue = (meanHue - 360.0) / 2.0;
        }
    }
    const double t = 1.0 - 0.17 * std::cos(radians(meanHue - 30.0)) +
                     0.24 * std::cos(radians(2.0 * meanHue)) +
                     0.32 * std::cos(radians(3.0 * meanHue + 6.0)) -
                     0.20 * std::cos(radians(4.0 * meanHue - 63.0));
    const double blueOffset = (meanHue - 275.0) / 25.0;
    const double blueTurn = 30.0 * std::exp(-blueOffset * blueOffset);
    const double meanC7 = seventhPower(meanC);
    const double rotation =
        -std::sin(radians(2.0 * blueTurn)) * 2.0 * std::sqrt(meanC7 / (meanC7 + pow25To7));
    const double lightOffset = (meanL - 50.0) * (meanL - 50.0);
    const double weightL = 1.0 + 0.015 * lightOffset / std::sqrt(20.0 + lightOffset);
    const double weightC = 1.0 + 0.045 * meanC;
    const double weightH = 1.0 + 0.015 * meanC * t;

    const double l = deltaL / weightL;
    const double c = deltaC / weightC;
    const double h = deltaH / weightH;
    return std::sqrt(std::max(0.0, l * l + c * c + h * h + rotation * c * h));
}

} // namespace quadrino
