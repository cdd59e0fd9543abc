// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/PictureContents.h"

#include "pictures/BitmapContents.h"
#include "pictures/ByteReading.h"
#include "pictures/ContainedRendering.h"
#include "pictures/MemoryImageReader.h"
#include "pictures/NetpbmContents.h"
#include "pictures/PictureError.h"
#include "pictures/SizeCap.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include <QImageReader>

namespace pictures {

namespace {

bool startsWith(std::span<const unsigned char> bytes, std::initializer_list<unsigned char> magic,
                std::size_t offset = 0) {
    return bytes.size() >= offset + magic.size() &&
           std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<long>(offset));
}

} // namespace

namespace {

// Walks a PNG's chunks up to IEND. libpng reports a file that ends early by printing to standard
// error itself before Qt learns of it, so truncation is caught here first.
bool pngChunksComplete(std::span<const unsigned char> bytes) {
    std::uint64_t at = 8;
    while (at + 12 <= bytes.size()) {
        const std::uint64_t length = std::uint64_t{bytes[at]} << 24 |
                                     std::uint64_t{bytes[at + 1]} << 16 |
                                     std::uint64_t{bytes[at + 2]} << 8 | bytes[at + 3];
        const bool end = std::equal(bytes.begin() + static_cast<long>(at + 4),
                                    bytes.begin() + static_cast<long>(at + 8), "IEND");
        at += 12 + length;
        if (at > bytes.size()) {
            return false;
        }
        if (end) {
            return true;
        }
    }
    return false;
}

// Qt's GIF reader paints every frame onto an image the size of the logical screen (the 16-bit
// width and height after the signature), while the size it reports beforehand can be a frame's:
// an 80-byte file could make it allocate gigabytes. The screen is checked against our cap first.
void refuseLargeGifScreen(std::span<const unsigned char> bytes) {
    constexpr std::size_t screenFields = 10;
    if (bytes.size() < screenFields) {
        return; // Qt reports the file as truncated
    }
    checkSizeCap(PictureFormat::Gif, readLe16(bytes, 6), readLe16(bytes, 8));
}

// The format is forced, so contents recognised as one kind never reach another kind's reader.
DecodedPicture decodeWithQt(std::span<const unsigned char> bytes, PictureFormat kind,
                            const char* format) {
    // WebP and TIFF come from a plugin package of their own, which a machine may lack.
    if (!QImageReader::supportedImageFormats().contains(format)) {
        throw PictureError(PictureProblem::NeedsPlugin, kind);
    }
    MemoryImageReader memoryReader(bytes, format);
    QImageReader& reader = memoryReader.reader();
    // Pictures whose files say they are rotated are converted as stored, like bitmaps.
    reader.setAutoTransform(false);
    // Qt's reason where it has one worth showing; libpng's errors reach us only as "Unknown".
    const auto invalid = [kind, &reader] {
        return PictureError::invalid(kind, reader.error() != QImageReader::UnknownError
                                               ? reader.errorString().toStdString()
                                               : std::string());
    };
    // Every reader reports the size from the header before it allocates anything.
    const QSize size = reader.size();
    if (!size.isValid()) {
        throw invalid();
    }
    checkSizeCap(kind, size.width(), size.height());
    QImage image = reader.read();
    if (image.isNull()) {
        throw invalid();
    }
    DecodedPicture picture;
    picture.format = kind;
    const bool alpha = image.hasAlphaChannel();
    picture.image = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (picture.image.isNull()) {
        throw PictureError::invalid(kind, "out of memory");
    }
    picture.transparentHoles = alpha && std::string_view(format) != "jpeg";
    return picture;
}

// An enhanced metafile or a placeable one, drawn as the window draws it; the renderer's canvas
// starts transparent, so whatever the drawing leaves untouched becomes a hole. A Windows metafile
// without the placeable header has no size of its own, and the window cannot draw it either.
DecodedPicture decodeMetafileContents(std::span<const unsigned char> bytes,
                                      std::optional<MetafileKind> kind) {
    if (!kind) {
        const bool enhanced = startsWith(bytes, {1, 0, 0, 0});
        if (!enhanced && !startsWith(bytes, {0xD7, 0xCD, 0xC6, 0x9A})) {
            throw PictureError::invalid(PictureFormat::Metafile, "no placeable header");
        }
        kind = enhanced ? MetafileKind::Enhanced : MetafileKind::Placeable;
    }
    DecodedPicture picture;
    picture.format = PictureFormat::Metafile;
    picture.image = renderMetafileContained(*kind, bytes);
    picture.transparentHoles = true;
    return picture;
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

DecodedPicture decodePictureContents(std::span<const unsigned char> bytes, PictureFormat format,
                                     const ContentsOptions& options) {
    switch (format) {
    case PictureFormat::Bitmap:
        return decodeBitmapContents(bytes);
    case PictureFormat::Png:
        if (!pngChunksComplete(bytes)) {
            throw PictureError::invalid(PictureFormat::Png, "truncated");
        }
        return decodeWithQt(bytes, PictureFormat::Png, "png");
    case PictureFormat::Gif:
        refuseLargeGifScreen(bytes);
        return decodeWithQt(bytes, PictureFormat::Gif, "gif");
    case PictureFormat::Jpeg:
        return decodeWithQt(bytes, PictureFormat::Jpeg, "jpeg");
    case PictureFormat::Netpbm:
        return decodeNetpbm(bytes);
    case PictureFormat::WebP:
        return decodeWithQt(bytes, PictureFormat::WebP, "webp");
    case PictureFormat::Tiff:
        return decodeWithQt(bytes, PictureFormat::Tiff, "tiff");
    case PictureFormat::Icon:
        return decodeIconContents(bytes, options.icon);
    case PictureFormat::Metafile:
        return decodeMetafileContents(bytes, options.metafile);
    case PictureFormat::Unknown:
        break;
    }
    throw PictureError(PictureProblem::UnknownKind, PictureFormat::Unknown);
}

DecodedPicture decodePictureContents(std::span<const unsigned char> bytes,
                                     const ContentsOptions& options) {
    return decodePictureContents(bytes, pictureFormatOf(bytes), options);
}

} // namespace pictures
