#include "pictures/PictureContents.h"

#include "pictures/BitmapFile.h"
#include "pictures/BitmapHeader.h"
#include "pictures/ContainedRendering.h"
#include "pictures/IconContents.h"
#include "pictures/MemoryImageReader.h"
#include "pictures/NetpbmFile.h"
#include "pictures/PictureError.h"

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

[[noreturn]] void tooLarge(std::int64_t width, std::int64_t height) {
    throw PictureError("Picture too large (" + std::to_string(width) + " x " +
                       std::to_string(height) + " pixels; at most " +
                       std::to_string(maxBitmapDimension) + " x " +
                       std::to_string(maxBitmapDimension) + ")");
}

namespace {

std::int64_t littleEndian(std::span<const unsigned char> bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;) {
        value = value << 8 | bytes[at + i];
    }
    // Sign-extend 32-bit fields: a negative height means rows run top-down.
    return size == 4 ? static_cast<std::int32_t>(value) : static_cast<std::int64_t>(value);
}

} // namespace

BitmapLayout validBitmapLayout(std::span<const unsigned char> bytes) {
    BitmapLayout layout;
    const BitmapProblem problem = parseBitmapHeader(bytes, layout);
    if (problem == BitmapProblem::TooLarge) {
        // The parser stops before it records the size; the headers were long enough to get here.
        // An OS/2 core header (12 bytes) has 16-bit sizes, every later one 32-bit.
        const std::size_t field = littleEndian(bytes, 14, 4) == 12 ? 2 : 4;
        const std::int64_t height = littleEndian(bytes, 18 + field, field);
        tooLarge(littleEndian(bytes, 18, field), height < 0 ? -height : height);
    }
    if (problem == BitmapProblem::None && !usableColorProfile(bytes, layout)) {
        throw PictureError(std::string("Bitmap image is not valid (") +
                           describe(BitmapProblem::UnsupportedProfile) + ")");
    }
    if (problem != BitmapProblem::None) {
        throw PictureError(std::string("Bitmap image is not valid (") + describe(problem) + ")");
    }
    return layout;
}

namespace {

DecodedPicture decodeBitmapContents(std::span<const unsigned char> bytes) {
    validBitmapLayout(bytes);
    BitmapProblem problem = BitmapProblem::None;
    DecodedPicture picture;
    picture.image = decodeBitmap(bytes, problem);
    if (picture.image.isNull()) {
        throw PictureError(std::string("Bitmap image is not valid (") + describe(problem) + ")");
    }
    return picture;
}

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
    const std::int64_t width = littleEndian(bytes, 6, 2);
    const std::int64_t height = littleEndian(bytes, 8, 2);
    if (width > maxBitmapDimension || height > maxBitmapDimension) {
        tooLarge(width, height);
    }
}

// The format is forced, so contents recognised as one kind never reach another kind's reader.
DecodedPicture decodeWithQt(std::span<const unsigned char> bytes, const char* format,
                            const char* name) {
    // WebP and TIFF come from a plugin package of their own, which a machine may lack.
    if (!QImageReader::supportedImageFormats().contains(format)) {
        throw PictureError(std::string(name) +
                           " pictures need Qt's image format plugins (qt6-image-formats-plugins)");
    }
    MemoryImageReader memoryReader(bytes, format);
    QImageReader& reader = memoryReader.reader();
    // Pictures whose files say they are rotated are converted as stored, like bitmaps.
    reader.setAutoTransform(false);
    // Qt's reason where it has one worth showing; libpng's errors reach us only as "Unknown".
    const auto invalid = [name, &reader] {
        std::string message = std::string(name) + " image is not valid";
        if (reader.error() != QImageReader::UnknownError) {
            message += " (" + reader.errorString().toStdString() + ")";
        }
        return PictureError(message);
    };
    // Every reader reports the size from the header before it allocates anything.
    const QSize size = reader.size();
    if (!size.isValid()) {
        throw invalid();
    }
    if (size.width() > maxBitmapDimension || size.height() > maxBitmapDimension) {
        tooLarge(size.width(), size.height());
    }
    QImage image = reader.read();
    if (image.isNull()) {
        throw invalid();
    }
    DecodedPicture picture;
    const bool alpha = image.hasAlphaChannel();
    picture.image = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (picture.image.isNull()) {
        throw PictureError(std::string(name) + " image is not valid (out of memory)");
    }
    picture.transparentHoles = alpha && std::string_view(format) != "jpeg";
    return picture;
}

// An enhanced metafile or a placeable one, drawn as the window draws it; the renderer's canvas
// starts transparent, so whatever the drawing leaves untouched becomes a hole. A Windows metafile
// without the placeable header has no size of its own, and the window cannot draw it either.
DecodedPicture decodeMetafileContents(std::span<const unsigned char> bytes) {
    const bool enhanced = startsWith(bytes, {1, 0, 0, 0});
    if (!enhanced && !startsWith(bytes, {0xD7, 0xCD, 0xC6, 0x9A})) {
        throw PictureError("Metafile is not valid (no placeable header)");
    }
    DecodedPicture picture;
    picture.image =
        renderMetafileContained(enhanced ? MetafileKind::Enhanced : MetafileKind::Placeable, bytes);
    if (picture.image.isNull()) {
        throw PictureError("Metafile is not valid");
    }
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

DecodedPicture decodePictureContents(std::span<const unsigned char> bytes,
                                     const ContentsOptions& options) {
    switch (pictureFormatOf(bytes)) {
    case PictureFormat::Bitmap:
        return decodeBitmapContents(bytes);
    case PictureFormat::Png:
        if (!pngChunksComplete(bytes)) {
            throw PictureError("PNG image is not valid (truncated)");
        }
        return decodeWithQt(bytes, "png", "PNG");
    case PictureFormat::Gif:
        refuseLargeGifScreen(bytes);
        return decodeWithQt(bytes, "gif", "GIF");
    case PictureFormat::Jpeg:
        return decodeWithQt(bytes, "jpeg", "JPEG");
    case PictureFormat::Netpbm:
        return decodeNetpbm(bytes);
    case PictureFormat::WebP:
        return decodeWithQt(bytes, "webp", "WebP");
    case PictureFormat::Tiff:
        return decodeWithQt(bytes, "tiff", "TIFF");
    case PictureFormat::Icon:
        return decodeIconContents(bytes, options.iconSize);
    case PictureFormat::Metafile:
        return decodeMetafileContents(bytes);
    case PictureFormat::Unknown:
        break;
    }
    throw PictureError("Unknown picture format");
}

} // namespace pictures
