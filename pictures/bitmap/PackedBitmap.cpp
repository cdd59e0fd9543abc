// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/bitmap/PackedBitmap.h"

#include "pictures/ByteReading.h"
#include "pictures/PictureError.h"
#include "pictures/bitmap/BitmapContents.h"

#include <cstdint>
#include <vector>

namespace pictures {

namespace {

constexpr std::size_t fileHeaderSize = 14;

// Where the pixels start, counted from the start of the info header: after the header, the masks
// that follow a 40-byte header and the colour table. Zero when the header is cut short.
std::uint64_t pixelStart(std::span<const unsigned char> bitmap) {
    if (bitmap.size() < 4) {
        return 0;
    }
    const std::uint32_t infoSize = readLe32(bitmap, 0);
    if (infoSize == 12) {
        if (bitmap.size() < 12) {
            return 0;
        }
        const std::uint32_t bitCount = readLe16(bitmap, 10);
        return 12 + (bitCount <= 8 ? 3 * (std::uint64_t{1} << bitCount) : 0);
    }
    if (infoSize < 40 || bitmap.size() < infoSize) {
        return 0;
    }
    const std::uint32_t bitCount = readLe16(bitmap, 14);
    const std::uint32_t compression = readLe32(bitmap, 16);
    const std::uint64_t colorsUsed = readLe32(bitmap, 32);
    std::uint64_t start = infoSize;
    if (infoSize == 40 && (compression == 3 || compression == 6)) {
        start += compression == 6 ? 16 : 12;
    }
    const std::uint64_t colors = colorsUsed != 0 ? colorsUsed
                                 : bitCount <= 8 ? std::uint64_t{1} << bitCount
                                                 : 0;
    return start + 4 * colors;
}

} // namespace

bool wellFormedPackedBitmap(std::span<const unsigned char> bitmap) {
    const std::uint64_t start = pixelStart(bitmap);
    if (start == 0 || start > bitmap.size()) {
        return false;
    }
    // The same bytes behind a file header, so the checks and decoders of .bmp files apply as they
    // are: headers, palette, masks, pixel data that fits, RLE that stays inside the picture.
    std::vector<unsigned char> file(fileHeaderSize + bitmap.size());
    const auto put32 = [&file](std::size_t at, std::uint64_t value) {
        for (std::size_t i = 0; i < 4; ++i) {
            file[at + i] = static_cast<unsigned char>(value >> (8 * i));
        }
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, file.size());
    put32(10, fileHeaderSize + start);
    std::copy(bitmap.begin(), bitmap.end(), file.begin() + fileHeaderSize);
    try {
        decodeBitmapContents(file);
        return true;
    } catch (const PictureError&) {
        return false;
    }
}

} // namespace pictures
