// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/qt/QtPictures.h"

#include "pictures/ByteReading.h"
#include "pictures/PictureError.h"
#include "pictures/SizeCap.h"
#include "pictures/qt/MemoryImageReader.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include <QImageReader>

namespace pictures {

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
DecodedPicture readWithQt(std::span<const unsigned char> bytes, PictureFormat kind,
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

} // namespace

DecodedPicture decodeWithQt(std::span<const unsigned char> bytes, PictureFormat format) {
    switch (format) {
    case PictureFormat::Png:
        if (!pngChunksComplete(bytes)) {
            throw PictureError::invalid(PictureFormat::Png, "truncated");
        }
        return readWithQt(bytes, format, "png");
    case PictureFormat::Gif:
        refuseLargeGifScreen(bytes);
        return readWithQt(bytes, format, "gif");
    case PictureFormat::Jpeg:
        return readWithQt(bytes, format, "jpeg");
    case PictureFormat::WebP:
        return readWithQt(bytes, format, "webp");
    case PictureFormat::Tiff:
        return readWithQt(bytes, format, "tiff");
    default:
        throw PictureError(PictureProblem::UnknownKind, PictureFormat::Unknown);
    }
}

} // namespace pictures
