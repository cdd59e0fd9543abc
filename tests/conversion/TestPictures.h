// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// Pictures and buffer views shared by the conversion tests.

#include "conversion/OutputBuffer.h"
#include "conversion/Picture.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace quadrino::test {

inline constexpr ColorValue white = 0xFFFFFF;
inline constexpr ColorValue red = 0x0000FF;
inline constexpr ColorValue blue = 0xFF0000;

// Rows given top to bottom; all rows must have the same length.
inline MemoryPicture pictureOf(const std::vector<std::vector<ColorValue>>& rows) {
    std::vector<ColorValue> pixels;
    for (const auto& row : rows) {
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    const int width = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    return MemoryPicture(width, static_cast<int>(rows.size()), std::move(pixels));
}

// The picture the worked examples use: red, red, white over white, blue, blue.
inline MemoryPicture workedExamplePicture() {
    return pictureOf({{red, red, white}, {white, blue, blue}});
}

inline std::vector<std::string> linesOf(const OutputBuffer& buffer) {
    std::vector<std::string> lines;
    for (int i = 0; i < buffer.count(); ++i) {
        lines.push_back(buffer.get(i));
    }
    return lines;
}

inline std::string joinedWithCrLf(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// A picture whose rows from failingRow on cannot be read, like a picture the platform refuses.
class UnreadablePicture final : public Picture {
public:
    UnreadablePicture(int width, int height, int failingRow = 0)
        : Picture(width, height)
        , m_failingRow(failingRow) {}

    void readRow(int y, ColorValue* out) const override {
        if (y >= m_failingRow) {
            throw std::runtime_error("Bitmap image is not valid");
        }
        for (int x = 0; x < width(); ++x) {
            out[x] = static_cast<ColorValue>(x % 2 == 0 ? red : white);
        }
    }

private:
    int m_failingRow;
};

} // namespace quadrino::test
