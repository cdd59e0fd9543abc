// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/ColorText.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quadrino {
namespace {

// Checks the text written for hex digits, colours, integers and percentages, mostly against
// literal strings. Percentages keep five significant digits but at most five decimals, and are
// then padded with zeros to five decimals. Because that rounding is easy to get wrong,
// referencePercent works it out again in exact decimal arithmetic, and the last test compares
// percentText with it for 100 divided by every size from 1 to 20000.
TEST(HexDigitTest, GivesOneUpperCaseDigitForZeroToFifteenOnly) {
    const std::string alphabet = "0123456789ABCDEF";
    for (int value = 0; value < 16; ++value) {
        EXPECT_EQ(HexDigit(value), std::string(1, alphabet[static_cast<std::size_t>(value)]));
    }
    // Values outside 0 to 15 give an empty string. They must not wrap, so 16 is neither "0" nor
    // "10", and the extremes of the type are covered too.
    for (std::int32_t outside : {16, -1, 255, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()}) {
        EXPECT_EQ(HexDigit(outside), "") << outside;
    }
}

TEST(ColorToHexTest, WritesRedGreenBlueHighDigitFirst) {
    // Red sits in the lowest byte but is written first, so 0x123456 becomes "563412".
    const struct {
        ColorValue color;
        const char* text;
    } cases[] = {
        {0x123456, "563412"},
        {0x0000FF, "FF0000"},
        {0xFF0000, "0000FF"},
        {0x00FF00, "00FF00"},
        {0, "000000"},
        {0xFFFFFF, "FFFFFF"},
        {0x0A0B0C, "0C0B0A"},
        // The top byte never reaches the text.
        {0xFF123456, "563412"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColorToHex(c.color), c.text) << std::hex << c.color;
    }
}

TEST(ColorToHexTest, AgreesWithHexDigitOfEachNibbleForEveryByteValue) {
    for (ColorValue byte = 0; byte < 256; ++byte) {
        // Gives the channels different values so that a mix-up shows: byte 1 has red 01, green FE
        // and blue 07, hence "01FE07". Since 7 is odd, byte * 7 modulo 256 also runs through all
        // 256 values, so every channel sees every byte.
        const ColorValue color = byte | ((255 - byte) << 8) | (((byte * 7) & 0xFF) << 16);
        std::string expected;
        // The shifts follow the order of the text: high then low digit of red, then of green, then
        // of blue.
        for (int shift : {4, 0, 12, 8, 20, 16}) {
            expected += HexDigit(static_cast<std::int32_t>((color >> shift) & 0xF));
        }
        EXPECT_EQ(ColorToHex(color), expected);
    }
}

TEST(IntegerTextTest, WritesPlainDecimalDigits) {
    // The smallest int32 has no positive counterpart in its own type, so it covers a writer that
    // negates before taking digits. 99999 and 100000 show that no grouping or exponent appears as
    // the number grows.
    const struct {
        std::int32_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {100000, "100000"},
        {99999, "99999"},
        {-42, "-42"},
        {std::numeric_limits<std::int32_t>::max(), "2147483647"},
        {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(integerText(c.value), c.text);
    }
}

TEST(PercentTextTest, MatchesTheWorkedShares) {
    // 100 / 7 is 14.2857..., which five significant digits make 14.286, padded to "14.28600". 100
    // / 256 is exactly 0.390625, a true tie at the fifth decimal, and it rounds up to "0.39063".
    const struct {
        int size;
        const char* text;
    } cases[] = {
        {1, "100.00000"},  {2, "50.00000"},  {3, "33.33300"},   {6, "16.66700"},
        {7, "14.28600"},   {12, "8.33330"},  {480, "0.20833"},  {640, "0.15625"},
        {2048, "0.04883"}, {256, "0.39063"}, {1024, "0.09766"}, {32768, "0.00305"},
        {64, "1.56250"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(percentText(100.0 / c.size, '.'), c.text) << "100 / " << c.size;
    }
}

TEST(PercentTextTest, WritesTheGivenSeparator) {
    EXPECT_EQ(percentText(100.0 / 3, ','), "33,33300");
    EXPECT_EQ(percentText(100.0, ','), "100,00000");
    EXPECT_EQ(percentText(100.0 / 256, ','), "0,39063");
}

TEST(PercentTextTest, RoundsOnTheDoublesOwnDecimalExpansion) {
    // 9.999995 carries through all its nines to "10.00000". 12345.678 already uses its five digits
    // before the point, so it rounds to 12346 and the decimals are padding. -1e-9 rounds to zero
    // and must lose its minus sign.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        // 5e-6 is stored as slightly more than five millionths, so it rounds up.
        {5e-6, "0.00001"},      {4e-6, "0.00000"},          {0.0, "0.00000"},
        {9.999995, "10.00000"}, {99999.4, "99999.00000"},   {-100.0 / 3, "-33.33300"},
        {-1e-9, "0.00000"},     {12345.678, "12346.00000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(percentText(c.value, '.'), c.text) << c.value;
    }
}

TEST(PercentTextTest, UsesExponentFormOnlyBeyondFiveIntegerDigits) {
    // The form is chosen after rounding: 99999.5 has five integer digits but rounds to 100000,
    // which has six, so it moves to the exponent form.
    EXPECT_EQ(percentText(123456.0, '.'), "1.2346E+5");
    EXPECT_EQ(percentText(99999.5, '.'), "1.0000E+5");
    EXPECT_EQ(percentText(std::numeric_limits<double>::infinity(), '.'), "INF");
    EXPECT_EQ(percentText(std::nan(""), '.'), "NAN");
}

// Independent of the library's formatting: expands the double exactly with decimal long
// arithmetic (mantissa times a power of two), then applies the rounding rule digit by digit.
std::string referencePercent(double value) {
    // The value must be positive and finite, because the search for the first non-zero digit below
    // would not end within the digits for 0. frexp gives a fraction from 0.5 up to 1, and a double
    // holds 53 significant bits, so scaling by 2^53 yields a whole number without loss.
    int exponent = 0;
    const double fraction = std::frexp(value, &exponent);
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    // From here the value is exactly mantissa * 2^exponent.
    exponent -= 53;

    std::vector<int> digits; // most significant first
    for (; mantissa != 0; mantissa /= 10) {
        digits.insert(digits.begin(), static_cast<int>(mantissa % 10));
    }
    // Long multiplication in place, starting at the last digit. The remaining carry becomes new
    // leading digits: 75 times 5 leaves 7 and 5 with carry 3, giving 375.
    auto multiply = [&digits](int factor) {
        int carry = 0;
        for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
            const int product = *it * factor + carry;
            *it = product % 10;
            carry = product / 10;
        }
        for (; carry != 0; carry /= 10) {
            digits.insert(digits.begin(), carry % 10);
        }
    };
    int fractionDigits = 0;
    for (; exponent > 0; --exponent) {
        multiply(2);
    }
    for (; exponent < 0; ++exponent) {
        multiply(5); // m / 2^k = m * 5^k / 10^k
        ++fractionDigits;
    }
    // Small values have fewer digits than decimals. Zeros in front ensure at least one digit
    // before the point, so integerDigits is 1 or more.
    while (static_cast<int>(digits.size()) <= fractionDigits) {
        digits.insert(digits.begin(), 0);
    }
    int integerDigits = static_cast<int>(digits.size()) - fractionDigits;

    int first = 0;
    while (digits[static_cast<std::size_t>(first)] == 0) {
        ++first;
    }
    // Power of ten of the first non-zero digit, which decides how many decimals survive. For
    // 33.33... it is 1, leaving 4 - 1 = 3 decimals; for 0.208... it is -1, where the cap of 5
    // applies.
    const int leadingPower = integerDigits - 1 - first;
    const int keptDecimals = std::min(5, 4 - leadingPower);
    // Index of the first digit to drop. If the expansion ends before it, nothing is dropped and
    // resize fills up with zeros.
    const auto cut = static_cast<std::size_t>(integerDigits + keptDecimals);
    const int dropped = cut < digits.size() ? digits[cut] : 0;
    digits.resize(cut);
    // One digit is enough to decide, because the expansion is exact and ties go up. For 0.390625
    // the dropped digit is the final 5, so 0.39062 becomes 0.39063.
    if (dropped >= 5) {
        // Nines turn into zeros as the carry moves left. If it passes the front, as when 9.99995
        // becomes 10.0000, a new leading 1 is added and the point moves along with it.
        int i = static_cast<int>(cut) - 1;
        for (; i >= 0 && digits[static_cast<std::size_t>(i)] == 9; --i) {
            digits[static_cast<std::size_t>(i)] = 0;
        }
        if (i < 0) {
            digits.insert(digits.begin(), 1);
            ++integerDigits;
        } else {
            ++digits[static_cast<std::size_t>(i)];
        }
    }

    std::string text;
    for (int i = 0; i < integerDigits; ++i) {
        // Skips leading zeros but keeps the last digit before the point, so small shares begin
        // with "0.".
        if (!text.empty() || digits[static_cast<std::size_t>(i)] != 0 || i == integerDigits - 1) {
            text += static_cast<char>('0' + digits[static_cast<std::size_t>(i)]);
        }
    }
    text += '.';
    for (int i = 0; i < 5; ++i) {
        const auto at = static_cast<std::size_t>(integerDigits + i);
        // Decimals that rounding cut off are written as zeros, so 33.333 becomes "33.33300".
        text += at < digits.size() ? static_cast<char>('0' + digits[at]) : '0';
    }
    return text;
}

TEST(PercentTextTest, AgreesWithExactLongArithmeticForEverySizeUpTo20000) {
    int mismatches = 0;
    // Stops after ten mismatches, so a systematic rounding error does not flood the log with
    // thousands of lines.
    for (int size = 1; size <= 20000 && mismatches < 10; ++size) {
        const double share = 100.0 / size;
        const std::string expected = referencePercent(share);
        const std::string actual = percentText(share, '.');
        EXPECT_EQ(actual, expected) << "100 / " << size;
        mismatches += actual != expected ? 1 : 0;
    }
}

} // namespace
} // namespace quadrino
