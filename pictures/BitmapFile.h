#pragma once

#include "pictures/BitmapHeader.h"

#include <span>

#include <QImage>

namespace pictures {

// Decodes a whole BMP file held in memory into a Format_RGB32 or Format_ARGB32 image, or returns a
// null image with the reason in problem. The headers are validated first, so nothing is allocated
// for a picture the file cannot hold.
QImage decodeBitmap(std::span<const unsigned char> file, BitmapProblem& problem);

// False when the file embeds a colour profile other than sRGB: its numbers then mean other
// colours than the HTML colours they would become.
bool usableColorProfile(std::span<const unsigned char> file, const BitmapLayout& layout);

// Qt refuses to allocate images above 256 MB by default, far below our largest picture
// (16384 x 16384 at 32 bits is exactly 1 GiB). Sizes are checked against that cap before Qt sees
// a file, so its limit is raised, once, to what the cap needs.
void raiseQtAllocationLimit();

} // namespace pictures
