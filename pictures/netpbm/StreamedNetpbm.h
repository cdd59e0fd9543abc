// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/PictureInput.h"
#include "pictures/StreamedPicture.h"

#include <memory>

namespace pictures {

// A raw Netpbm image (P4, P5, P6 and P7: PBM, PGM, PPM and PAM) read a stretch of rows at a time,
// its pixels those decodeNetpbm gives; fully transparent pixels of an image with alpha are holes.
// Returns nullptr for a plain (text) raster, whose rows have no fixed place in the file, and for
// a header too long to read ahead of the raster; those are decoded whole. Throws
// pictures::PictureError with decodeNetpbm's words for a damaged header, a picture too large or
// a raster cut short; a sample above maxval is thrown by readRow.
std::unique_ptr<StreamedPicture> openStreamedNetpbm(std::shared_ptr<const PictureInput> input);

} // namespace pictures
