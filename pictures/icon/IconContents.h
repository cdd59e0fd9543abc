// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/DecodedPicture.h"

#include <optional>
#include <span>

namespace pictures {

// Which image of an icon file to take.
struct IconChoice {
    // Largest: the image with the most pixels, of equal ones the deepest colour (the first of
    // those listed), the command line's choice. NearestStandard: the one nearest to 32 x 32 (the
    // standard icon size), the window's. size: the deepest image of exactly size x size pixels.
    enum class Rule { Largest, NearestStandard };
    Rule rule = Rule::Largest;
    std::optional<int> size;
    // The window takes icons only; Qt's reader takes cursors too.
    bool cursors = true;
};

// Decodes one image of an icon or cursor file with Qt's ICO reader. Transparent pixels are holes,
// whatever made them: the AND mask of a BMP image, the alpha of a 32-bit BMP image or of a PNG
// image. Throws PictureError: Invalid ("Icon image is not valid (...)"), TooLarge, or
// NoIconOfSize ("Icon has no 48 x 48 image (it has 16 x 16, 32 x 32)").
DecodedPicture decodeIconContents(std::span<const unsigned char> file, const IconChoice& choice);

} // namespace pictures
