#include "pictures/BitmapFile.h"

#include "pictures/BitmapPixels.h"
#include "pictures/MemoryImageReader.h"

#include <mutex>

#include <QByteArray>
#include <QColorSpace>
#include <QImageReader>

namespace pictures {

namespace {

// 24-bit and 32-bit pixels without masks, the formats Qt's reader gets right. It reads from a
// buffer over the mapped file, with the format forced: contents that are not a BMP never reach
// another image format's reader.
QImage readWithQt(std::span<const unsigned char> file, const BitmapLayout& layout,
                  BitmapProblem& problem) {
    MemoryImageReader bitmap(file, "bmp");
    QImage image = bitmap.reader().read();
    if (image.isNull() || image.width() != layout.width || image.height() != layout.height) {
        problem = BitmapProblem::QtRefused;
        return {};
    }
    problem = BitmapProblem::None;
    return image;
}

} // namespace

// Our colour values are sRGB, as HTML colours are. A picture whose embedded profile says its
// numbers mean other colours cannot be converted without changing them: turning them into sRGB
// through the profile is not exact (gamma curves round differently), and ignoring the profile
// shows other colours than the file means. Such a picture is refused; an sRGB profile is fine.
bool usableColorProfile(std::span<const unsigned char> file, const BitmapLayout& layout) {
    if (layout.profileSize == 0) {
        return true;
    }
    const QColorSpace space = QColorSpace::fromIccProfile(
        QByteArray(reinterpret_cast<const char*>(file.data() + layout.profileOffset),
                   static_cast<qsizetype>(layout.profileSize)));
    return space.isValid() && space == QColorSpace(QColorSpace::SRgb);
}

QImage decodeBitmap(std::span<const unsigned char> file, BitmapProblem& problem) {
    BitmapLayout layout;
    problem = parseBitmapHeader(file, layout);
    if (problem != BitmapProblem::None) {
        return {};
    }
    if (!usableColorProfile(file, layout)) {
        problem = BitmapProblem::UnsupportedProfile;
        return {};
    }
    QImage image;
    switch (layout.compression) {
    case BitmapCompression::None:
        image = layout.bitCount <= 8 ? decodeIndexed(file, layout, problem)
                                     : readWithQt(file, layout, problem);
        break;
    case BitmapCompression::BitFields:
        image = decodeBitFields(file, layout, problem);
        break;
    case BitmapCompression::Rle8:
    case BitmapCompression::Rle4:
        image = decodeRle(file, layout, problem);
        break;
    }
    if (image.isNull()) {
        if (problem == BitmapProblem::None) {
            problem = BitmapProblem::OutOfMemory;
        }
        return {};
    }
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) {
        image = image.convertToFormat(QImage::Format_RGB32);
        if (image.isNull()) {
            problem = BitmapProblem::OutOfMemory;
            return {};
        }
    }
    return image;
}

void raiseQtAllocationLimit() {
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr qint64 largestImage = qint64{maxBitmapDimension} * maxBitmapDimension * 4;
        QImageReader::setAllocationLimit(static_cast<int>(largestImage >> 20));
    });
}

} // namespace pictures
