// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"
#include "conversion/Picture.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace web {

// A picture as a browser decodes it: RGBA bytes, four to a pixel, rows top first, not
// premultiplied. Read little-endian, four bytes are red in bits 0-7, green 8-15, blue 16-23 and
// alpha above: a colour value once the alpha is masked off. With holes set (every format with
// transparency but bitmaps, whose alpha is not relied on, as in the window), a pixel whose alpha
// is 0 reads as the hole value, whatever colour it stores, as on the command line.
class RgbaPicture final : public quadrino::Picture {
public:
    // Told of the rows read so far about 64 times over the picture.
    using Progress = void (*)(int rows, int height);

    RgbaPicture(const std::uint8_t* rgba, int width, int height, bool holes,
                quadrino::ColorValue holeValue, Progress progress = nullptr)
        : Picture(width, height)
        , m_rgba(rgba)
        , m_holes(holes)
        , m_holeValue(holeValue)
        , m_progress(progress)
        , m_progressStep(height / 64 > 0 ? height / 64 : 1) {}

    void readRow(int y, quadrino::ColorValue* out) const override {
        const std::uint8_t* row =
            m_rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(width()) * 4;
        const int count = width();
        for (int x = 0; x < count; ++x) {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, row + static_cast<std::size_t>(x) * 4, 4);
            out[x] = m_holes && (pixel >> 24) == 0 ? m_holeValue : (pixel & 0xFFFFFFu);
        }
        if (m_progress != nullptr && ((y + 1) % m_progressStep == 0 || y + 1 == height())) {
            m_progress(y + 1, height());
        }
    }

    // The colour of pixel (x, y) whatever its alpha, as a click on the picture takes it.
    quadrino::ColorValue colorAt(int x, int y) const override {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel,
                    m_rgba + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width()) +
                              static_cast<std::size_t>(x)) *
                                 4,
                    4);
        return pixel & 0xFFFFFFu;
    }

private:
    const std::uint8_t* m_rgba;
    bool m_holes;
    quadrino::ColorValue m_holeValue;
    Progress m_progress;
    int m_progressStep;
};

} // namespace web
