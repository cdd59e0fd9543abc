// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/ColorText.h"

#include "conversion/TextTables.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace quadrino {

std::string HexDigit(std::int32_t value) {
    if (value < 0 || value > 15) {
        return {};
    }
    return std::string(1, detail::hexAlphabet[value]);
}

std::string ColorToHex(ColorValue color) {
    std::string text(6, '0');
    detail::writeHexColor(text.data(), color);
    return text;
}

std::string integerText(std::int32_t value) {
    std::array<char, 16> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    return std::string(digits.data(), result.ptr);
}

namespace {

constexpr int significantDigits = 5;
constexpr int decimals = 5;

// Adds one unit in the last place of a digit string; returns false when the carry runs off the
// front (all nines), leaving the digits all zero.
bool incrementDigits(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return true;
        }
        *it = '0';
    }
    return false;
}

// The exact decimal expansion of a finite, non-negative double: its digits without the point, and
// how many of them stand before the point.
struct Expansion {
    std::string digits;
    int pointPosition = 0;
};

Expansion expand(double magnitude) {
    // A double's binary fraction ends within 1074 decimal places, so at this precision to_chars
    // writes the value exactly instead of rounding it.
    constexpr int exactPrecision = 1074;
    std::array<char, 1500> text{};
#if defined(__EMSCRIPTEN__)
    // Emscripten's libc++ has no to_chars for doubles; its C library's printf writes the exact
    // expansion as well.
    const int length = std::snprintf(text.data(), text.size(), "%.*f", exactPrecision, magnitude);
    const std::string_view written(text.data(), static_cast<std::size_t>(length));
#else
    const auto result = std::to_chars(text.data(), text.data() + text.size(), magnitude,
                                      std::chars_format::fixed, exactPrecision);
    const std::string_view written(text.data(), static_cast<std::size_t>(result.ptr - text.data()));
#endif
    const std::size_t point = written.find('.');
    Expansion expansion;
    expansion.digits.reserve(written.size());
    expansion.digits.append(written.substr(0, point));
    expansion.digits.append(written.substr(point + 1));
    expansion.pointPosition = static_cast<int>(point);
    return expansion;
}

// Rounds at digit index cut (keeping digits [0, cut)), judging only the first dropped digit.
// A carry off the front grows the number by one leading digit.
void roundAt(Expansion& expansion, int cut) {
    const bool up = expansion.digits[static_cast<std::size_t>(cut)] >= '5';
    expansion.digits.resize(static_cast<std::size_t>(cut));
    if (up && !incrementDigits(expansion.digits)) {
        expansion.digits.insert(expansion.digits.begin(), '1');
        ++expansion.pointPosition;
    }
}

std::string exponentText(const Expansion& expansion, int firstSignificant, char separator) {
    Expansion rounded = expansion;
    roundAt(rounded, firstSignificant + significantDigits);
    const std::size_t first = rounded.digits.find_first_not_of('0');
    const int exponent = rounded.pointPosition - 1 - static_cast<int>(first);
    std::string text(1, rounded.digits[first]);
    text += separator;
    text.append(rounded.digits, first + 1, significantDigits - 1);
    text += "E+";
    text += integerText(exponent);
    return text;
}

} // namespace

std::string percentText(double value, char separator) {
    if (std::isnan(value)) {
        return "NAN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-INF" : "INF";
    }
    Expansion expansion = expand(std::fabs(value));
    const std::size_t firstNonZero = expansion.digits.find_first_not_of('0');
    if (firstNonZero == std::string::npos) {
        return std::string("0") + separator + std::string(decimals, '0');
    }
    const int firstSignificant = static_cast<int>(firstNonZero);
    // Power of ten of the leading digit: 2 for 100, -1 for 0.39.
    const int magnitude = expansion.pointPosition - 1 - firstSignificant;
    const std::string sign = value < 0 ? "-" : "";
    if (magnitude >= significantDigits) {
        return sign + exponentText(expansion, firstSignificant, separator);
    }
    const int keptDecimals = std::min(decimals, significantDigits - 1 - magnitude);
    roundAt(expansion, expansion.pointPosition + keptDecimals);
    if (expansion.pointPosition > significantDigits) {
        // 99999.5 rounds up past five integer digits.
        expansion.digits.append(decimals, '0');
        return sign + exponentText(expansion,
                                   static_cast<int>(expansion.digits.find_first_not_of('0')),
                                   separator);
    }

    const std::string_view digits = expansion.digits;
    std::string_view integerPart =
        digits.substr(0, static_cast<std::size_t>(expansion.pointPosition));
    const std::string_view fraction =
        digits.substr(static_cast<std::size_t>(expansion.pointPosition));
    const std::size_t leading = integerPart.find_first_not_of('0');
    integerPart =
        leading == std::string_view::npos ? std::string_view("0") : integerPart.substr(leading);

    const bool allZero = digits.find_first_not_of('0') == std::string_view::npos;
    std::string text = allZero ? std::string() : sign;
    text.append(integerPart);
    text += separator;
    text.append(fraction);
    text.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
    return text;
}

} // namespace quadrino
