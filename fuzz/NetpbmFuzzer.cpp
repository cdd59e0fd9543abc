// SPDX-License-Identifier: GPL-2.0-or-later

// quadrino-convert's own Netpbm reader (PBM, PGM, PPM plain and raw, PAM).
#include "fuzz/FuzzApplication.h"
#include "pictures/PictureError.h"
#include "pictures/netpbm/NetpbmContents.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const pictures::DecodedPicture picture = pictures::decodeNetpbm({data, size});
        const QImage::Format format = picture.image.format();
        if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32) {
            std::abort();
        }
        // Holes only come with an alpha channel to carry them.
        if (picture.transparentHoles != (format == QImage::Format_ARGB32)) {
            std::abort();
        }
    } catch (const pictures::PictureError& error) {
        if (error.what()[0] == '\0') {
            std::abort();
        }
    }
    return 0;
}
