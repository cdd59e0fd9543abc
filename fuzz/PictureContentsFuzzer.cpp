// SPDX-License-Identifier: GPL-2.0-or-later

// quadrino-convert's way in: the kind of picture is told from its bytes, then decoded.
#include "fuzz/FuzzApplication.h"
#include "pictures/PictureContents.h"
#include "pictures/PictureError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Metafiles are drawn by the renderer process, a program start per input; the emf and wmf
    // harnesses fuzz that drawing in process.
    if (pictures::pictureFormatOf({data, size}) == pictures::PictureFormat::Metafile) {
        return 0;
    }
    try {
        const pictures::DecodedPicture picture = pictures::decodePictureContents({data, size});
        const QImage::Format format = picture.image.format();
        if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32) {
            std::abort();
        }
    } catch (const pictures::PictureError& error) {
        // The user sees this message; an empty one would explain nothing. Any other exception
        // escapes and libFuzzer reports it as a crash.
        if (error.what()[0] == '\0') {
            std::abort();
        }
    }
    return 0;
}
