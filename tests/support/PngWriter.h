// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QRgb>

namespace pictures::testing {

// A PNG of any colour type and bit depth, written through libpng: the variants Qt's writer never
// makes (grey below 8 bits, 16-bit grey with alpha, tRNS colours, gamma, interlacing).
struct PngPicture {
    int width = 1;
    int height = 1;
    int colorType = 0; // PNG_COLOR_TYPE_GRAY and so on
    int bitDepth = 8;
    bool interlaced = false;
    // Every sample of every pixel, rows top first: channels per pixel as the colour type has them
    // (a palette index for palette pictures), each below 2^bitDepth.
    std::vector<std::uint16_t> samples;
    std::vector<QRgb> palette;                                    // palette pictures only
    std::vector<unsigned char> paletteAlpha;                      // tRNS of a palette picture
    std::optional<std::array<std::uint16_t, 3>> transparentColor; // tRNS of grey (first) or RGB
    std::optional<double> gamma;
};

QByteArray writePng(const PngPicture& picture);

// Samples per pixel of a PNG colour type: 1 for grey and palette, 2, 3 or 4 for the others.
int channelsOf(int colorType);

} // namespace pictures::testing
