// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/PictureError.h"

#include <cstdint>

namespace pictures {

// Throws the TooLarge PictureError when either side passes maxPictureDimension, before a single
// pixel is allocated.
inline void checkSizeCap(PictureFormat format, std::int64_t width, std::int64_t height) {
    if (width > maxPictureDimension || height > maxPictureDimension) {
        throw PictureError::tooLarge(format, width, height);
    }
}

} // namespace pictures
