// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "tests/support/BmpWriter.h"

#include <QByteArray>

namespace pictures::testing {

// An RLE8 (bitCount 8) or RLE4 (bitCount 4) bitmap of the same pixels that writeBmp stores
// uncompressed. Each row is encoded at encodedWidth pixels, those past picture.width being
// index 0, the way writers that compress the padded row do; encodedWidth = picture.width gives
// rows that stop at their end. Repeats become runs, other stretches literals; every row ends
// with an end-of-line code and the last with the end of the bitmap.
QByteArray writeRleBmp(const BmpPicture& picture, int encodedWidth);

// The width a row is padded to: whole 32-bit words of pixels.
int paddedWidth(int width, int bitCount);

} // namespace pictures::testing
