#include "pictures/IconContents.h"

#include "pictures/BitmapFile.h"
#include "pictures/BitmapHeader.h"
#include "pictures/ByteReading.h"
#include "pictures/MemoryImageReader.h"
#include "pictures/PictureError.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include <QImageReader>

namespace pictures {

namespace {

constexpr std::size_t directorySize = 6;
constexpr std::size_t entrySize = 16;

struct Entry {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};

[[noreturn]] void invalid(const char* reason) {
    throw PictureError(std::string("Icon image is not valid (") + reason + ")");
}

std::vector<Entry> directoryOf(std::span<const unsigned char> file) {
    if (file.size() < directorySize || readLe16(file, 0) != 0 ||
        (readLe16(file, 2) != 1 && readLe16(file, 2) != 2)) {
        invalid("bad directory");
    }
    const bool cursor = readLe16(file, 2) == 2;
    const std::size_t count = readLe16(file, 4);
    if (count == 0) {
        invalid("no images");
    }
    if (file.size() < directorySize + count * entrySize) {
        invalid("truncated");
    }
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = directorySize + i * entrySize;
        Entry entry;
        // Sizes are bytes where 0 means 256; a cursor keeps its hotspot where an icon keeps its
        // depth, so all its images count as equally deep.
        entry.width = file[at] == 0 ? 256 : file[at];
        entry.height = file[at + 1] == 0 ? 256 : file[at + 1];
        entry.bitsPerPixel = cursor ? 0 : readLe16(file, at + 6);
        entries.push_back(entry);
    }
    return entries;
}

std::size_t chosenEntry(const std::vector<Entry>& entries, std::optional<int> size) {
    std::optional<std::size_t> best;
    const auto better = [&entries, &best](std::size_t i) {
        if (!best) {
            return true;
        }
        const Entry& a = entries[i];
        const Entry& b = entries[*best];
        const std::int64_t pixels = std::int64_t{a.width} * a.height;
        const std::int64_t bestPixels = std::int64_t{b.width} * b.height;
        return pixels > bestPixels || (pixels == bestPixels && a.bitsPerPixel > b.bitsPerPixel);
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        if (size && (entry.width != *size || entry.height != *size)) {
            continue;
        }
        if (better(i)) {
            best = i;
        }
    }
    if (!best) {
        std::string sizes;
        for (const Entry& entry : entries) {
            const std::string text =
                std::to_string(entry.width) + " x " + std::to_string(entry.height);
            if (sizes.find(text) == std::string::npos) {
                sizes += (sizes.empty() ? "" : ", ") + text;
            }
        }
        throw PictureError("Icon has no " + std::to_string(*size) + " x " + std::to_string(*size) +
                           " image (it has " + sizes + ")");
    }
    return *best;
}

// Qt's ICO reader leaves the AND mask of images below 32 bits unused, so the pixels it marks
// would keep their colour; the mask is applied here. It follows the colour pixels: one bit a
// pixel, 1 for transparent, rows bottom-up and padded to four bytes. A 32-bit image carries its
// own alpha, and a PNG image has no mask.
void applyAndMask(std::span<const unsigned char> file, std::size_t entry, QImage& image) {
    const std::size_t at = directorySize + entry * entrySize;
    const std::uint64_t offset = readLe32(file, at + 12);
    const std::uint64_t length = readLe32(file, at + 8);
    constexpr std::size_t infoHeaderSize = 40;
    if (offset + infoHeaderSize > file.size() || length < infoHeaderSize ||
        readLe32(file, offset) < infoHeaderSize) {
        return; // a PNG image or a core header: nothing to apply
    }
    const std::uint64_t headerSize = readLe32(file, offset);
    const std::int64_t width = readLe32Signed(file, offset + 4);
    const std::int64_t doubledHeight = readLe32Signed(file, offset + 8);
    const unsigned bitsPerPixel = readLe16(file, offset + 14);
    const std::uint64_t colorsUsed = readLe32(file, offset + 32);
    if (bitsPerPixel >= 32 || width != image.width() || doubledHeight != 2 * image.height() ||
        colorsUsed > 256) {
        return;
    }
    const std::uint64_t palette =
        bitsPerPixel <= 8 ? (colorsUsed != 0 ? colorsUsed : std::uint64_t{1} << bitsPerPixel) * 4
                          : 0;
    const std::uint64_t colorStride =
        (static_cast<std::uint64_t>(width) * bitsPerPixel + 31) / 32 * 4;
    const std::uint64_t maskStride = (static_cast<std::uint64_t>(width) + 31) / 32 * 4;
    const auto height = static_cast<std::uint64_t>(image.height());
    const std::uint64_t mask = offset + headerSize + palette + colorStride * height;
    if (mask + maskStride * height > file.size()) {
        return; // an image without its mask is shown whole
    }
    for (int y = 0; y < image.height(); ++y) {
        const std::uint64_t row = mask + maskStride * (height - 1 - static_cast<std::uint64_t>(y));
        auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((file[row + static_cast<std::uint64_t>(x) / 8] >> (7 - x % 8) & 1) != 0) {
                pixels[x] = pixels[x] & 0x00FFFFFF;
            }
        }
    }
}

// The chosen image's own header, not the directory, gives the size Qt allocates: a PNG image's
// IHDR or a bitmap's info header (whose height counts the AND mask too). It is held to our cap
// before Qt reads anything.
void refuseLargeImage(std::span<const unsigned char> file, std::size_t entry) {
    const std::size_t at = directorySize + entry * entrySize;
    const std::uint64_t offset = readLe32(file, at + 12);
    if (offset + 24 > file.size()) {
        return; // Qt finds the image missing
    }
    const auto image = file.subspan(static_cast<std::size_t>(offset));
    constexpr unsigned char pngSignature[] = {0x89, 'P', 'N', 'G'};
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (std::equal(std::begin(pngSignature), std::end(pngSignature), image.begin())) {
        const auto bigEndian = [&image](std::size_t from) {
            return std::int64_t{image[from]} << 24 | std::int64_t{image[from + 1]} << 16 |
                   std::int64_t{image[from + 2]} << 8 | image[from + 3];
        };
        width = bigEndian(16);
        height = bigEndian(20);
    } else {
        width = std::abs(std::int64_t{readLe32Signed(image, 4)});
        height = std::abs(std::int64_t{readLe32Signed(image, 8)}) / 2;
    }
    if (width > maxBitmapDimension || height > maxBitmapDimension) {
        tooLarge(width, height);
    }
}

} // namespace

DecodedPicture decodeIconContents(std::span<const unsigned char> file, std::optional<int> size) {
    const std::vector<Entry> entries = directoryOf(file);
    const std::size_t chosen = chosenEntry(entries, size);
    refuseLargeImage(file, chosen);

    MemoryImageReader icon(file, "ico");
    QImageReader& reader = icon.reader();
    if (chosen > 0 && !reader.jumpToImage(static_cast<int>(chosen))) {
        invalid("truncated");
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        invalid("damaged image");
    }
    // The image's own header, not the directory, gives its size.
    if (image.width() > maxBitmapDimension || image.height() > maxBitmapDimension) {
        tooLarge(image.width(), image.height());
    }
    DecodedPicture picture;
    picture.image = image.convertToFormat(QImage::Format_ARGB32);
    if (picture.image.isNull()) {
        invalid("out of memory");
    }
    applyAndMask(file, chosen, picture.image);
    picture.transparentHoles = true;
    return picture;
}

} // namespace pictures
