// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/DecodedPicture.h"
#include "pictures/bitmap/BitmapHeader.h"

#include <span>

namespace pictures {

class PictureInput;

// The validated layout of a BMP file (see parseBitmapHeader), read only as far as its headers and
// colour profile, which must be sRGB if there is one. Throws the Invalid pictures::PictureError
// with the problem as its reason, or TooLarge.
BitmapLayout validBitmapLayout(const PictureInput& input);
// The same for a whole file in memory.
BitmapLayout validBitmapLayout(std::span<const unsigned char> file);

// Decodes a whole BMP file held in memory into a Format_RGB32 or Format_ARGB32 image (ARGB32 for
// bit fields with an alpha mask), row by row through the BitmapReader the command line streams
// with (StreamedRows). The headers are validated first, so nothing is allocated for a picture the
// file cannot hold. Throws pictures::PictureError as validBitmapLayout does, or with the pixels'
// problem.
DecodedPicture decodeBitmapContents(std::span<const unsigned char> file);

} // namespace pictures
