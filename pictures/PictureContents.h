// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/DecodedPicture.h"
#include "pictures/icon/IconContents.h"
#include "pictures/metafile/MetafileHeader.h"

#include <optional>
#include <span>

namespace pictures {

// What a picture's bytes are, told by their first bytes rather than by a name.
PictureFormat pictureFormatOf(std::span<const unsigned char> bytes);

// How the window and the command line differ in what they take from a file.
struct ContentsOptions {
    IconChoice icon;
    // The window knows an enhanced metafile from a placeable one by the file's extension; without
    // it the contents tell.
    std::optional<MetafileKind> metafile;
};

// Decodes a picture held in memory as format: bitmaps with our own validation and decoders; PNG,
// GIF, JPEG, WebP and TIFF through Qt's readers (the first frame or page); Netpbm (PBM, PGM, PPM,
// PAM) with our own reader (the first image of a stream); icons as decodeIconContents takes them;
// enhanced and placeable Windows metafiles drawn at their natural size by the contained renderer,
// on a transparent canvas. Width and height are capped (SizeCap.h), checked before any pixel is
// allocated. Throws pictures::PictureError, which each front end words in its own way.
DecodedPicture decodePictureContents(std::span<const unsigned char> bytes, PictureFormat format,
                                     const ContentsOptions& options = {});

// The same, the format told by the bytes.
DecodedPicture decodePictureContents(std::span<const unsigned char> bytes,
                                     const ContentsOptions& options = {});

} // namespace pictures
