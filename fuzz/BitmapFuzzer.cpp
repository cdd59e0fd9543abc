// SPDX-License-Identifier: GPL-2.0-or-later

// The BMP decoder the window uses for .bmp files.
#include "fuzz/FuzzApplication.h"
#include "pictures/PictureError.h"
#include "pictures/bitmap/BitmapContents.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const pictures::DecodedPicture picture = pictures::decodeBitmapContents({data, size});
        // A decoded picture is always in one of the two formats the conversions read as 32-bit
        // words.
        if (picture.image.format() != QImage::Format_RGB32 &&
            picture.image.format() != QImage::Format_ARGB32) {
            std::abort();
        }
    } catch (const pictures::PictureError& error) {
        // A refusal always names its reason.
        if (error.detail().empty()) {
            std::abort();
        }
    }
    return 0;
}
