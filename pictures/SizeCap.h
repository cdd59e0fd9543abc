// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/DecodedPicture.h"
#include "pictures/PictureError.h"

#include <cstdint>

namespace pictures {

// The largest width and height a picture of any format may have. A 16384 x 16384 picture already
// takes 1 GiB as 32-bit pixels; anything larger is refused before a single pixel is allocated.
inline constexpr int maxPictureDimension = 16384;

// Throws the TooLarge PictureError when either side passes the cap.
inline void checkSizeCap(PictureFormat format, std::int64_t width, std::int64_t height) {
    if (width > maxPictureDimension || height > maxPictureDimension) {
        throw PictureError::tooLarge(format, width, height);
    }
}

} // namespace pictures
