#pragma once

#include "pictures/BitmapHeader.h"

#include <cstdint>
#include <span>

#include <QImage>

namespace pictures {

// What a picture file is, told by its first bytes rather than by its name.
enum class PictureFormat { Bitmap, Png, Gif, Jpeg, Icon, Metafile, Unknown };

PictureFormat pictureFormatOf(std::span<const unsigned char> bytes);

struct DecodedPicture {
    // Always QImage::Format_RGB32 or, for a picture with an alpha channel, the non-premultiplied
    // QImage::Format_ARGB32, so a row can be read as 32-bit words.
    QImage image;
    // True for PNG and GIF: their fully transparent pixels are holes that should show the page
    // behind the table. A bitmap's alpha is not relied on, as in the window.
    bool transparentHoles = false;
};

// Decodes a picture held in memory, the format chosen by its contents: bitmaps with the same
// validation the window applies, PNG, GIF and JPEG through Qt's readers (the first frame of an
// animation). Width and height are capped as for bitmaps, checked before any pixel is allocated.
// Throws pictures::PictureError with the reason:
//   "Can only modify an image if it contains a bitmap"   an icon or a metafile (the window's words)
//   "Unknown picture format"                              none of the above
//   "Bitmap image is not valid (...)", "PNG image is not valid (truncated)" and the like for
//   "GIF" and "JPEG", the reason in brackets where one is known
//   "Picture too large (W x H pixels; at most 16384 x 16384)"
DecodedPicture decodePictureContents(std::span<const unsigned char> bytes);

// The validated layout of a BMP file, or PictureError with the reason decodePictureContents
// gives for the same bytes ("Bitmap image is not valid (...)", "Picture too large (...)").
BitmapLayout validBitmapLayout(std::span<const unsigned char> bytes);

// Throws the "Picture too large (W x H pixels; ...)" PictureError.
[[noreturn]] void tooLarge(std::int64_t width, std::int64_t height);

} // namespace pictures
