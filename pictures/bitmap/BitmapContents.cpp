// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/bitmap/BitmapContents.h"

#include "pictures/ByteReading.h"
#include "pictures/PictureError.h"
#include "pictures/PictureInput.h"
#include "pictures/SizeCap.h"
#include "pictures/bitmap/BitmapPixels.h"
#include "pictures/qt/MemoryImageReader.h"

#include <vector>

#include <QByteArray>
#include <QColorSpace>
#include <QImageReader>

namespace pictures {

namespace {

// 24-bit and 32-bit pixels without masks, the formats Qt's reader gets right. It reads from a
// buffer over the file's bytes, with the format forced: contents that are not a BMP never reach
// another image format's reader.
QImage readWithQt(std::span<const unsigned char> file, const BitmapLayout& layout) {
    MemoryImageReader bitmap(file, "bmp");
    QImage image = bitmap.reader().read();
    if (image.isNull() || image.width() != layout.width || image.height() != layout.height) {
        refuseBitmap(BitmapProblem::QtRefused);
    }
    return image;
}

// Our colour values are sRGB, as HTML colours are. A picture whose embedded profile says its
// numbers mean other colours cannot be converted without changing them: turning them into sRGB
// through the profile is not exact (gamma curves round differently), and ignoring the profile
// shows other colours than the file means. Such a picture is refused; an sRGB profile is fine.
void checkColorProfile(std::span<const unsigned char> profile) {
    if (profile.empty()) {
        return;
    }
    const QColorSpace space = QColorSpace::fromIccProfile(QByteArray(
        reinterpret_cast<const char*>(profile.data()), static_cast<qsizetype>(profile.size())));
    if (!space.isValid() || space != QColorSpace(QColorSpace::SRgb)) {
        refuseBitmap(BitmapProblem::UnsupportedProfile);
    }
}

} // namespace

BitmapLayout validBitmapLayout(std::span<const unsigned char> head, std::uint64_t fileSize) {
    BitmapLayout layout;
    const BitmapProblem problem = parseBitmapHeader(head, fileSize, layout);
    if (problem == BitmapProblem::TooLarge) {
        // The parser stops before it records the size; the headers were long enough to get here.
        // An OS/2 core header (12 bytes) has 16-bit sizes, every later one 32-bit.
        const bool core = readLe32(head, 14) == 12;
        const std::int64_t width = core ? readLe16(head, 18) : readLe32Signed(head, 18);
        const std::int64_t height = core ? readLe16(head, 20) : readLe32Signed(head, 22);
        checkSizeCap(PictureFormat::Bitmap, width, height < 0 ? -height : height);
    }
    if (problem != BitmapProblem::None) {
        refuseBitmap(problem);
    }
    return layout;
}

BitmapLayout validBitmapLayout(std::span<const unsigned char> file) {
    BitmapLayout layout = validBitmapLayout(file, file.size());
    checkColorProfile(file.subspan(layout.profileOffset, layout.profileSize));
    return layout;
}

BitmapLayout validBitmapLayout(const PictureInput& input) {
    const std::vector<unsigned char> head = input.head(bitmapHeadSize);
    BitmapLayout layout = validBitmapLayout(head, input.size());
    std::vector<unsigned char> profile(layout.profileSize);
    input.copy(layout.profileOffset, profile.size(), profile.data());
    checkColorProfile(profile);
    return layout;
}

DecodedPicture decodeBitmapContents(std::span<const unsigned char> file) {
    const BitmapLayout layout = validBitmapLayout(file);
    DecodedPicture picture;
    picture.format = PictureFormat::Bitmap;
    switch (layout.compression) {
    case BitmapCompression::None:
        picture.image =
            layout.bitCount <= 8 ? decodeUncompressed(file, layout) : readWithQt(file, layout);
        break;
    case BitmapCompression::BitFields:
        picture.image = decodeUncompressed(file, layout);
        break;
    case BitmapCompression::Rle8:
    case BitmapCompression::Rle4:
        picture.image = decodeRle(file, layout);
        break;
    }
    if (picture.image.format() != QImage::Format_RGB32 &&
        picture.image.format() != QImage::Format_ARGB32) {
        picture.image = picture.image.convertToFormat(QImage::Format_RGB32);
        if (picture.image.isNull()) {
            refuseBitmap(BitmapProblem::OutOfMemory);
        }
    }
    return picture;
}

} // namespace pictures
