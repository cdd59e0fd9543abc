#pragma once

#include "pictures/BitmapHeader.h"

#include <cstdint>
#include <optional>
#include <span>

#include <QImage>

namespace pictures {

// What a picture file is, told by its first bytes rather than by its name.
enum class PictureFormat { Bitmap, Png, Gif, Jpeg, Netpbm, WebP, Tiff, Icon, Metafile, Unknown };

PictureFormat pictureFormatOf(std::span<const unsigned char> bytes);

struct DecodedPicture {
    // Always QImage::Format_RGB32 or, for a picture with an alpha channel, the non-premultiplied
    // QImage::Format_ARGB32, so a row can be read as 32-bit words.
    QImage image;
    // True for every format with transparency but bitmaps: fully transparent pixels are holes
    // that should show the page behind the table (for a metafile, where nothing was drawn). A
    // bitmap's alpha is not relied on, as in the window.
    bool transparentHoles = false;
};

struct ContentsOptions {
    // The icon image to take, by its width and height in pixels; without it the largest.
    std::optional<int> iconSize;
};

// Decodes a picture held in memory, the format chosen by its contents: bitmaps with the same
// validation the window applies; PNG, GIF, JPEG, WebP and TIFF through Qt's readers (the first
// frame or page); Netpbm (PBM, PGM, PPM, PAM) with our own reader (the first image of a stream);
// icons as decodeIconContents takes them; enhanced and placeable Windows metafiles drawn at their
// natural size by the contained renderer, as in the window, but on a transparent canvas. Width
// and height are capped as for bitmaps, checked before any pixel is allocated.
// Throws pictures::PictureError with the reason:
//   "Unknown picture format"                              none of the above
//   "Bitmap image is not valid (...)", "PNG image is not valid (truncated)" and the like for
//   the other formats ("GIF", "JPEG", "WebP", "TIFF", "PBM", "PGM", "PPM", "PAM", "Icon"),
//   the reason in brackets where one is known; "Metafile is not valid"
//   "Picture too large (W x H pixels; at most 16384 x 16384)"
//   "Icon has no N x N image (it has ...)"               options.iconSize names no image
//   "WebP pictures need Qt's image format plugins (...)"  the plugin is not installed
DecodedPicture decodePictureContents(std::span<const unsigned char> bytes,
                                     const ContentsOptions& options = {});

// The validated layout of a BMP file, or PictureError with the reason decodePictureContents
// gives for the same bytes ("Bitmap image is not valid (...)", "Picture too large (...)").
BitmapLayout validBitmapLayout(std::span<const unsigned char> bytes);

// Throws the "Picture too large (W x H pixels; ...)" PictureError.
[[noreturn]] void tooLarge(std::int64_t width, std::int64_t height);

} // namespace pictures
