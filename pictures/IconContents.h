#pragma once

#include "pictures/PictureContents.h"

#include <optional>
#include <span>

namespace pictures {

// Decodes one image of an icon or cursor file with Qt's ICO reader for the command line. Without
// a size it takes the image with the most pixels, of equal ones the deepest colour (the first
// of those listed); with one, the deepest image of exactly size x size pixels. Transparent
// pixels are holes, whatever made them: the AND mask of a BMP image, the alpha of a 32-bit BMP
// image or of a PNG image. Throws PictureError: "Icon image is not valid (...)",
// "Picture too large (...)", or "Icon has no 48 x 48 image (it has 16 x 16, 32 x 32)".
DecodedPicture decodeIconContents(std::span<const unsigned char> file, std::optional<int> size);

} // namespace pictures
