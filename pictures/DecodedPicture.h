// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QImage>

namespace pictures {

// What a picture file holds, told by its first bytes (the command line) or by its name's
// extension (the window).
enum class PictureFormat { Bitmap, Png, Gif, Jpeg, Netpbm, WebP, Tiff, Icon, Metafile, Unknown };

// The largest width and height a picture of any format may have. A 16384 x 16384 picture already
// takes 1 GiB as 32-bit pixels; anything larger is refused (SizeCap.h).
inline constexpr int maxPictureDimension = 16384;

// A picture decoded whole, the same for the window and the command line.
struct DecodedPicture {
    PictureFormat format = PictureFormat::Bitmap;
    // Always QImage::Format_RGB32 or, for a picture with an alpha channel, the non-premultiplied
    // QImage::Format_ARGB32, so a row can be read as 32-bit words.
    QImage image;
    // True for every format with transparency but bitmaps: fully transparent pixels are holes
    // that should show the page behind the table (for a metafile, where nothing was drawn). A
    // bitmap's alpha is not relied on.
    bool transparentHoles = false;
};

} // namespace pictures
