// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/PictureContents.h"

#include "pictures/PictureError.h"
#include "pictures/bitmap/BitmapContents.h"
#include "pictures/icon/IconContents.h"
#include "pictures/metafile/MetafileContents.h"
#include "pictures/netpbm/NetpbmContents.h"
#include "pictures/qt/QtPictures.h"

#include <algorithm>
#include <initializer_list>

namespace pictures {

namespace {

// Picks a decoder for a picture held in memory. Detection compares the leading bytes with one
// signature after another, and the first match wins; decoding is then a switch on that format,
// which hands the bytes to one decoder along with the icon or metafile options where they apply. A
// caller that already knows the format can skip detection. No state is kept between calls.
bool startsWith(std::span<const unsigned char> bytes, std::initializer_list<unsigned char> magic,
                std::size_t offset = 0) {
    // The length test comes first, so a short input gives false instead of a read past its end:
    // WEBP at offset 8 needs 12 bytes.
    return bytes.size() >= offset + magic.size() &&
           std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<long>(offset));
}

} // namespace

PictureFormat pictureFormatOf(std::span<const unsigned char> bytes) {
    if (startsWith(bytes, {'B', 'M'})) {
        return PictureFormat::Bitmap;
    }
    if (startsWith(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) {
        return PictureFormat::Png;
    }
    if (startsWith(bytes, {'G', 'I', 'F', '8', '7', 'a'}) ||
        startsWith(bytes, {'G', 'I', 'F', '8', '9', 'a'})) {
        return PictureFormat::Gif;
    }
    if (startsWith(bytes, {0xFF, 0xD8, 0xFF})) {
        return PictureFormat::Jpeg;
    }
    if (looksLikeNetpbm(bytes)) {
        return PictureFormat::Netpbm;
    }
    // RIFF alone also opens WAV and AVI files, so the tag at bytes 8 to 11 decides; bytes 4 to 7
    // hold a length and are not compared.
    if (startsWith(bytes, {'R', 'I', 'F', 'F'}) && startsWith(bytes, {'W', 'E', 'B', 'P'}, 8)) {
        return PictureFormat::WebP;
    }
    if (startsWith(bytes, {'I', 'I', 42, 0}) || startsWith(bytes, {'M', 'M', 0, 42})) {
        return PictureFormat::Tiff;
    }
    // An icon or cursor directory: reserved 0, then type 1 or 2.
    if (startsWith(bytes, {0, 0, 1, 0}) || startsWith(bytes, {0, 0, 2, 0})) {
        return PictureFormat::Icon;
    }
    // An enhanced metafile's header record (type 1) carries " EMF" at offset 40; a metafile starts
    // with the placeable key or with a header of type 1 or 2 and nine words.
    if ((startsWith(bytes, {1, 0, 0, 0}) && startsWith(bytes, {' ', 'E', 'M', 'F'}, 40)) ||
        startsWith(bytes, {0xD7, 0xCD, 0xC6, 0x9A}) || startsWith(bytes, {1, 0, 9, 0}) ||
        startsWith(bytes, {2, 0, 9, 0})) {
        return PictureFormat::Metafile;
    }
    return PictureFormat::Unknown;
}

// format is taken as given and not compared with the bytes here, so a mismatch, such as PNG data
// passed as Bitmap, is left to the chosen decoder.
DecodedPicture decodePictureContents(std::span<const unsigned char> bytes, PictureFormat format,
                                     const ContentsOptions& options) {
    switch (format) {
    case PictureFormat::Bitmap:
        return decodeBitmapContents(bytes);
    case PictureFormat::Netpbm:
        return decodeNetpbm(bytes);
    case PictureFormat::Png:
    case PictureFormat::Gif:
    case PictureFormat::Jpeg:
    case PictureFormat::WebP:
    case PictureFormat::Tiff:
        return decodeWithQt(bytes, format);
    case PictureFormat::Icon:
        return decodeIconContents(bytes, options.icon);
    case PictureFormat::Metafile:
        return decodeMetafileContents(bytes, options.metafile);
    case PictureFormat::Unknown:
        break;
    }
    // Unknown gets here by its break. With no default label, the compiler can warn when a new
    // format has no case.
    throw PictureError(PictureProblem::UnknownKind, PictureFormat::Unknown);
}

DecodedPicture decodePictureContents(std::span<const unsigned char> bytes,
                                     const ContentsOptions& options) {
    return decodePictureContents(bytes, pictureFormatOf(bytes), options);
}

} // namespace pictures
