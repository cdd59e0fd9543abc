// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "tests/support/LittleEndian.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QRgb>

namespace pictures::testing {

// Field offsets of a BMP with a 40-byte info header, for tests that damage one field.
namespace bmp {
inline constexpr int fileSize = 2;
inline constexpr int pixelOffset = 10;
inline constexpr int infoSize = 14;
inline constexpr int width = 18;
inline constexpr int height = 22;
inline constexpr int planes = 26;
inline constexpr int bitCount = 28;
inline constexpr int compression = 30;
inline constexpr int colorsUsed = 46;
inline constexpr int afterInfo = 54;
} // namespace bmp

// A valid uncompressed (or bit field) BMP with a 40-byte info header, built in memory.
struct BmpPicture {
    int width = 5;
    int height = 3;
    int bitCount = 24;
    bool topDown = false;
    std::vector<QRgb> palette;                         // written for 1-, 4- and 8-bit pictures
    std::optional<std::array<std::uint32_t, 3>> masks; // bit fields: compression 3, masks after
    // The raw value stored for pixel (x, y), y from the top: a palette index, 0xRRGGBB for 24 and
    // 32 bits, the 16-bit word for 16 bits. Without it every pixel is 0.
    std::function<std::uint32_t(int x, int y)> pixel;
};

QByteArray writeBmp(const BmpPicture& picture);

} // namespace pictures::testing
