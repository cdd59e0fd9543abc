// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/icon/IconContents.h"

#include "pictures/ByteReading.h"
#include "pictures/PictureError.h"
#include "pictures/SizeCap.h"
#include "pictures/icon/IconDirectory.h"
#include "pictures/qt/MemoryImageReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <QImageReader>

namespace pictures {

namespace {

[[noreturn]] void invalid(const char* reason) {
    throw PictureError::invalid(PictureFormat::Icon, reason);
}

std::vector<IconEntry> entriesOf(std::span<const unsigned char> file, bool cursors) {
    IconDirectory directory = readIconDirectory(file);
    if (directory.cursor && !cursors) {
        invalid("a cursor");
    }
    switch (directory.problem) {
    case IconDirectoryProblem::None:
        break;
    case IconDirectoryProblem::NotADirectory:
        invalid("bad directory");
    case IconDirectoryProblem::NoImages:
        invalid("no images");
    case IconDirectoryProblem::Truncated:
        invalid("truncated");
    }
    return std::move(directory.entries);
}

std::size_t chosenEntry(const std::vector<IconEntry>& entries, const IconChoice& choice) {
    const std::optional<int> size = choice.size;
    std::optional<std::size_t> best;
    const auto distance = [](const IconEntry& entry) {
        return std::abs(entry.width - 32) + std::abs(entry.height - 32);
    };
    const auto better = [&entries, &best, &choice, &distance](std::size_t i) {
        if (!best) {
            return true;
        }
        const IconEntry& a = entries[i];
        const IconEntry& b = entries[*best];
        if (choice.rule == IconChoice::Rule::NearestStandard) {
            return distance(a) < distance(b);
        }
        const std::int64_t pixels = std::int64_t{a.width} * a.height;
        const std::int64_t bestPixels = std::int64_t{b.width} * b.height;
        return pixels > bestPixels || (pixels == bestPixels && a.bitsPerPixel > b.bitsPerPixel);
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const IconEntry& entry = entries[i];
        if (size && (entry.width != *size || entry.height != *size)) {
            continue;
        }
        if (better(i)) {
            best = i;
        }
    }
    if (!best) {
        std::string sizes;
        for (const IconEntry& entry : entries) {
            const std::string text =
                std::to_string(entry.width) + " x " + std::to_string(entry.height);
            if (sizes.find(text) == std::string::npos) {
                sizes += (sizes.empty() ? "" : ", ") + text;
            }
        }
        throw PictureError(PictureProblem::NoIconOfSize, PictureFormat::Icon,
                           std::to_string(*size) + " x " + std::to_string(*size) +
                               " image (it has " + sizes + ")");
    }
    return *best;
}

// Qt's ICO reader leaves the AND mask of images below 32 bits unused, so the pixels it marks
// would keep their colour; the mask is applied here. It follows the colour pixels: one bit a
// pixel, 1 for transparent, rows bottom-up and padded to four bytes. A 32-bit image carries its
// own alpha, and a PNG image has no mask.
void applyAndMask(std::span<const unsigned char> file, const IconEntry& entry, QImage& image) {
    const std::uint64_t offset = entry.offset;
    const std::uint64_t length = entry.length;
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
void refuseLargeImage(std::span<const unsigned char> file, const IconEntry& entry) {
    const std::uint64_t offset = entry.offset;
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
    checkSizeCap(PictureFormat::Icon, width, height);
}

} // namespace

DecodedPicture decodeIconContents(std::span<const unsigned char> file, const IconChoice& choice) {
    const std::vector<IconEntry> entries = entriesOf(file, choice.cursors);
    const std::size_t chosen = chosenEntry(entries, choice);
    refuseLargeImage(file, entries[chosen]);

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
    checkSizeCap(PictureFormat::Icon, image.width(), image.height());
    DecodedPicture picture;
    picture.format = PictureFormat::Icon;
    picture.image = image.convertToFormat(QImage::Format_ARGB32);
    if (picture.image.isNull()) {
        invalid("out of memory");
    }
    applyAndMask(file, entries[chosen], picture.image);
    picture.transparentHoles = true;
    return picture;
}

} // namespace pictures
