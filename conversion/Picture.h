// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"

#include <vector>

namespace quadrino {

// What the conversions read. Pixels are handed over a whole row at a time so that a conversion pays
// one virtual call per row and then walks a plain array, whatever the picture is backed by.
class Picture {
public:
    Picture(int width, int height);
    virtual ~Picture() = default;

    int width() const { return m_width; }
    int height() const { return m_height; }

    // Writes the width() colour values of row y (0 at the top) to out. Called once per row, so a
    // conversion pays one virtual call per row, never per pixel. May throw (a picture that cannot
    // be read).
    virtual void readRow(int y, ColorValue* out) const = 0;

    // The colour stored at pixel (x, y), whatever its alpha: what a click on the picture picks,
    // and what a background given as a pixel stands for. x and y must lie inside the picture. By
    // default the pixel as readRow() gives it; a picture that reads its transparent holes as a
    // value of their own gives the colour stored under the hole instead.
    virtual ColorValue colorAt(int x, int y) const;
    // Every pixel, row-major, where the picture already holds them so and for as long as it
    // lives; nullptr by default. A conversion that needs the whole picture then reads it there
    // instead of copying it.
    virtual const ColorValue* heldPixels() const { return nullptr; }

protected:
    Picture(const Picture&) = default;
    Picture& operator=(const Picture&) = default;

private:
    int m_width;
    int m_height;
};

// Every row of the picture, top to bottom, in one row-major array.
std::vector<ColorValue> allPixels(const Picture& picture);

// A picture held as a row-major grid in memory: for tests, tools and benchmarks.
class MemoryPicture final : public Picture {
public:
    // A negative size is kept as given (the conversions refuse it) but holds no pixels.
    MemoryPicture(int width, int height, ColorValue fill = 0xFFFFFF);
    // Throws std::invalid_argument unless pixels holds exactly width * height values.
    MemoryPicture(int width, int height, std::vector<ColorValue> pixels);

    // Both throw std::out_of_range for a position outside the picture.
    ColorValue pixel(int x, int y) const;
    void setPixel(int x, int y, ColorValue c);

    // Throws std::out_of_range for a row outside the picture.
    void readRow(int y, ColorValue* out) const override;

private:
    std::size_t indexOf(int x, int y) const;

    std::vector<ColorValue> m_pixels;
};

} // namespace quadrino
