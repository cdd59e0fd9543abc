// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/Picture.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace quadrino {

namespace {

// Supplies the row-based defaults of Picture and the in-memory picture built on them. Both rest on
// row-major order, with pixel (x, y) at y * width + x. A negative side counts as 0 here, so such a
// picture gets an empty array instead of a huge size from the cast.
std::size_t pixelCount(int width, int height) {
    return static_cast<std::size_t>(std::max(width, 0)) *
           static_cast<std::size_t>(std::max(height, 0));
}

} // namespace

Picture::Picture(int width, int height)
    : m_width(width)
    , m_height(height) {}

std::vector<ColorValue> allPixels(const Picture& picture) {
    std::vector<ColorValue> pixels(pixelCount(picture.width(), picture.height()));
    const auto width = static_cast<std::size_t>(std::max(picture.width(), 0));
    for (int y = 0; y < picture.height(); ++y) {
        picture.readRow(y, pixels.data() + static_cast<std::size_t>(y) * width);
    }
    return pixels;
}

ColorValue Picture::colorAt(int x, int y) const {
    // Reads the whole row to get one pixel, which suits single lookups, not loops. An x outside
    // the row, negative ones included once cast, makes at() throw std::out_of_range.
    std::vector<ColorValue> row(static_cast<std::size_t>(m_width));
    readRow(y, row.data());
    return row.at(static_cast<std::size_t>(x));
}

MemoryPicture::MemoryPicture(int width, int height, ColorValue fill)
    : Picture(width, height)
    , m_pixels(pixelCount(width, height), fill) {}

MemoryPicture::MemoryPicture(int width, int height, std::vector<ColorValue> pixels)
    : Picture(width, height)
    , m_pixels(std::move(pixels)) {
    // The parameter has been moved from by now, so the count has to come from the member.
    if (m_pixels.size() != pixelCount(width, height)) {
        throw std::invalid_argument("MemoryPicture: " + std::to_string(m_pixels.size()) +
                                    " pixels given for " + std::to_string(width) + " x " +
                                    std::to_string(height));
    }
}

ColorValue MemoryPicture::pixel(int x, int y) const {
    return m_pixels[indexOf(x, y)];
}

void MemoryPicture::setPixel(int x, int y, ColorValue c) {
    m_pixels[indexOf(x, y)] = c;
}

void MemoryPicture::readRow(int y, ColorValue* out) const {
    // indexOf() also checks the row, so a bad y throws before out is touched.
    const auto begin = m_pixels.begin() + static_cast<std::ptrdiff_t>(indexOf(0, y));
    std::copy(begin, begin + width(), out);
}

std::size_t MemoryPicture::indexOf(int x, int y) const {
    if (x < 0 || x >= width() || y < 0 || y >= height()) {
        throw std::out_of_range("MemoryPicture: pixel (" + std::to_string(x) + ", " +
                                std::to_string(y) + ") outside " + std::to_string(width()) + " x " +
                                std::to_string(height()));
    }
    // Widened before multiplying, so a large picture cannot overflow int. At width 5, pixel (3, 2)
    // is at 2 * 5 + 3 = 13.
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width()) +
           static_cast<std::size_t>(x);
}

} // namespace quadrino
