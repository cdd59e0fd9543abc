// SPDX-License-Identifier: GPL-2.0-or-later

// Windows icons, as the window loads .ico files.
#include "fuzz/FuzzApplication.h"
#include "pictures/PictureError.h"
#include "pictures/icon/IconContents.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pictures::IconChoice window;
    window.rule = pictures::IconChoice::Rule::NearestStandard;
    window.cursors = false;
    try {
        const QImage image = pictures::decodeIconContents({data, size}, window).image;
        if (image.format() != QImage::Format_ARGB32) {
            std::abort();
        }
    } catch (const pictures::PictureError&) {
        // Refused, as the window refuses it.
    }
    return 0;
}
