// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/PictureInput.h"
#include "pictures/StreamedPicture.h"

#include <memory>

namespace pictures {

// A PNG decoded a row at a time through libpng's row reader, with the colour values Qt's reader
// gives for the whole picture: palette, grey and 16-bit samples come out as the same 8-bit
// colours, and pixels made fully transparent by an alpha channel or a tRNS chunk are holes.
// Returns nullptr for an interlaced PNG, whose rows only come together in the last pass, and for
// 16-bit RGB with a tRNS colour, whose pixels Qt scrambles (see StreamedPng.cpp). Throws
// pictures::PictureError "PNG image is not valid (reason)" for damaged headers and "Picture too
// large (...)" for a picture above the size limit; damage found further on is thrown by readRow.
std::unique_ptr<StreamedPicture> openStreamedPng(std::shared_ptr<const PictureInput> input);

} // namespace pictures
