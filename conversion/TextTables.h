// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// Lookup tables and writers for the figures inside a cell. They write into storage the caller has
// already reserved, so the row writer never allocates.

#include "conversion/ColorValue.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace quadrino::detail {

inline constexpr char hexAlphabet[] = "0123456789ABCDEF";

// Two hexadecimal digits for every byte value, high digit first, so a colour byte is one lookup.
inline constexpr std::array<char, 512> hexPairs = [] {
    std::array<char, 512> table{};
    for (int value = 0; value < 256; ++value) {
        table[2 * value] = hexAlphabet[value / 16];
        table[2 * value + 1] = hexAlphabet[value % 16];
    }
    return table;
}();

// "00" to "99", so a number is written two digits per division.
inline constexpr std::array<char, 200> decimalPairs = [] {
    std::array<char, 200> table{};
    for (int value = 0; value < 100; ++value) {
        table[2 * value] = static_cast<char>('0' + value / 10);
        table[2 * value + 1] = static_cast<char>('0' + value % 10);
    }
    return table;
}();

inline constexpr std::size_t maxDecimalDigits = 10;

// HTML wants red first, while the colour value keeps red in its lowest byte.
inline char* writeHexColor(char* out, ColorValue color) {
    std::memcpy(out, &hexPairs[2 * (color & 0xFFu)], 2);
    std::memcpy(out + 2, &hexPairs[2 * ((color >> 8) & 0xFFu)], 2);
    std::memcpy(out + 4, &hexPairs[2 * ((color >> 16) & 0xFFu)], 2);
    return out + 6;
}

inline std::size_t decimalDigitCount(std::uint32_t value) {
    std::size_t digits = 1;
    for (std::uint32_t limit = 10; digits < maxDecimalDigits && value >= limit; limit *= 10) {
        ++digits;
    }
    return digits;
}

// Counts the digits once, then fills from the right two at a time.
inline char* writeDecimal(char* out, std::uint32_t value) {
    char* const end = out + decimalDigitCount(value);
    char* cursor = end;
    while (value >= 100) {
        cursor -= 2;
        std::memcpy(cursor, &decimalPairs[2 * (value % 100)], 2);
        value /= 100;
    }
    if (value >= 10) {
        std::memcpy(cursor - 2, &decimalPairs[2 * value], 2);
    } else {
        cursor[-1] = static_cast<char>('0' + value);
    }
    return end;
}

} // namespace quadrino::detail
