// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/DecodedPicture.h"
#include "pictures/PictureInput.h"
#include "pictures/netpbm/NetpbmHeader.h"

#include <optional>
#include <span>

namespace pictures {

// Decodes the first image of a Netpbm stream: PBM, PGM and PPM in their plain (P1-P3) and raw
// (P4-P6) forms, and PAM (P7) with the tuple types BLACKANDWHITE, GRAYSCALE and RGB, each with or
// without _ALPHA. Whatever follows the first image (the next one of a stream) is ignored. A raw
// raster is read through NetpbmReader, the reader the command line streams with.
// Samples are scaled from the file's maxval to 0-255 by rounding to the nearest value, as Netpbm's
// pamdepth does: out = (sample * 255 + maxval / 2) / maxval, in integers. Pixels whose alpha
// sample is 0 are holes; any other alpha keeps the pixel's plain colour, as for PNG.
// Width and height are held to the 16384 cap, and the file must be long enough for every pixel,
// before the image is allocated. Throws PictureError: "Picture too large (...)", or
// "PBM image is not valid (truncated)" and the like ("PGM", "PPM", "PAM"), the reason in brackets.
DecodedPicture decodeNetpbm(std::span<const unsigned char> bytes);

// The header of a Netpbm input, read from its first bytes only; nothing when those end before a
// header padded with pages of comments does, or hold a damaged header that the whole file may
// word otherwise. Throws as readNetpbmHeader does when the first bytes are the whole file.
std::optional<NetpbmHeader> netpbmHeaderOf(const PictureInput& input);

} // namespace pictures
