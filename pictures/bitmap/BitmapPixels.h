// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/bitmap/BitmapHeader.h"

#include <span>

#include <QImage>

namespace pictures {

// Decoders for the cases Qt's BMP reader gets wrong. Each takes a layout that parseBitmapHeader
// accepted for the same bytes and returns an image of layout.width x layout.height, or throws the
// bitmap's Invalid pictures::PictureError with the reason.

// Uncompressed 1-, 4- and 8-bit pixels, and 16- and 32-bit pixels with channel masks. Qt seeks
// only forwards to the pixel array, so an OS/2 palette shorter than 2^bits shifts every pixel,
// and it leaves indices past the palette undefined; here pixels start where the header says and
// such indices read as black. Qt scales an n-bit channel by shifting it left, so a 5-bit 31
// becomes 248 and a 1-bit channel at most 128; here every channel spans 0-255.
QImage decodeUncompressed(std::span<const unsigned char> file, const BitmapLayout& layout);

// RLE8 and RLE4. Qt writes past-the-palette garbage for pixels that delta codes or an early end
// skip; here they take palette entry 0. Runs and literals may reach past the end of their row, as
// they do from writers that encode every row at its padded width: those pixels are dropped. A
// delta that jumps past the padded row, or any code that would draw above the top row, rejects
// the file.
QImage decodeRle(std::span<const unsigned char> file, const BitmapLayout& layout);

// The palette as an indexed image's colour table: indices past the file's palette read as black.
QList<QRgb> paddedPalette(const BitmapLayout& layout);

} // namespace pictures
