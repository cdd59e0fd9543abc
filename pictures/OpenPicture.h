// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/DecodedPicture.h"
#include "pictures/PictureContents.h"
#include "pictures/PictureInput.h"
#include "pictures/StreamedPicture.h"

#include <memory>

namespace pictures {

// A picture opened for the conversions: streamed from its input where the format gives rows, or
// else decoded whole.
struct OpenedPicture {
    PictureFormat format = PictureFormat::Unknown;
    std::unique_ptr<StreamedPicture> streamed;
    DecodedPicture decoded; // empty while streamed is set
};

// The one way in for the command line: the format is told from the first bytes once, its headers
// are read once, and the picture comes back streamed where its format allows (see
// openStreamedPicture), decoded whole as that same format otherwise. The input is held only as
// long as a streamed picture needs it. Throws pictures::PictureError.
OpenedPicture openPicture(std::shared_ptr<const PictureInput> input,
                          const ContentsOptions& options = {});

// The streamed reader alone, for a picture that gives rows (which ones is told in
// OpenPicture.cpp). Returns nullptr for any other, which is decoded whole (decodePictureContents).
// Throws pictures::PictureError, with the words decodePictureContents uses, for a file whose
// headers are damaged or describe a picture too large, and for an RLE bitmap whose codes are.
std::unique_ptr<StreamedPicture> openStreamedPicture(std::shared_ptr<const PictureInput> input);

} // namespace pictures
