// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/PictureInput.h"
#include "pictures/StreamedPicture.h"

#include <memory>

namespace pictures {

// A streamed reader of the picture in input when its format allows one: uncompressed, bit field
// and RLE bitmaps, PNG that is not interlaced, and raw PBM, PGM, PPM and PAM. Returns nullptr for
// everything else, which is decoded whole (decodePictureContents). Throws pictures::PictureError,
// with the words decodePictureContents uses, for a file whose headers are damaged or describe a
// picture too large, and for an RLE bitmap whose codes are.
std::unique_ptr<StreamedPicture> openStreamedPicture(std::shared_ptr<const PictureInput> input);

} // namespace pictures
