// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/bitmap/BitmapHeader.h"

#include "pictures/ByteReading.h"
#include "pictures/PictureError.h"
#include "pictures/SizeCap.h"

#include <algorithm>
#include <bit>

namespace pictures {

namespace {

constexpr std::uint64_t fileHeaderSize = 14;

// Info header sizes in use: OS/2 1.x (12), Windows 3 (40), the two Adobe extensions with masks
// inside the header (52, 56), OS/2 2.x (64) and the Windows 95 and 98 versions (108, 124).
bool knownInfoHeaderSize(std::uint32_t size) {
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 ||
           size == 124;
}

bool contiguous(std::uint32_t mask) {
    if (mask == 0) {
        return true;
    }
    const std::uint32_t shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

} // namespace

const char* describe(BitmapProblem problem) {
    switch (problem) {
    case BitmapProblem::None:
        return "no problem";
    case BitmapProblem::TooShort:
        return "file too short for its headers";
    case BitmapProblem::NotBitmap:
        return "no BM signature";
    case BitmapProblem::UnknownHeaderSize:
        return "unknown info header size";
    case BitmapProblem::BadPlanes:
        return "planes other than 1";
    case BitmapProblem::BadBitCount:
        return "unsupported bit count";
    case BitmapProblem::UnsupportedCompression:
        return "unsupported compression";
    case BitmapProblem::CompressionMismatch:
        return "compression does not fit the bit count";
    case BitmapProblem::BadWidth:
        return "width below 1";
    case BitmapProblem::BadHeight:
        return "height 0";
    case BitmapProblem::TooLarge:
        return "width or height above the maximum";
    case BitmapProblem::TopDownRle:
        return "top-down RLE";
    case BitmapProblem::BadMasks:
        return "bit field mask not contiguous";
    case BitmapProblem::BadPaletteSize:
        return "palette larger than the file";
    case BitmapProblem::PaletteOutsideFile:
        return "palette runs past the end of the file";
    case BitmapProblem::BadPixelOffset:
        return "pixel offset outside the data";
    case BitmapProblem::PixelDataTruncated:
        return "file too short for its pixels";
    case BitmapProblem::BadRle:
        return "RLE data outside the picture";
    case BitmapProblem::RleTruncated:
        return "RLE data without an end";
    case BitmapProblem::ProfileOutsideFile:
        return "colour profile past the end of the file";
    case BitmapProblem::UnsupportedProfile:
        return "colour profile other than sRGB";
    case BitmapProblem::OutOfMemory:
        return "not enough memory for the picture";
    case BitmapProblem::QtRefused:
        return "image reader failed";
    }
    return "unknown problem";
}

[[noreturn]] void refuseBitmap(BitmapProblem problem) {
    throw PictureError::invalid(PictureFormat::Bitmap, describe(problem));
}

BitmapProblem parseBitmapHeader(std::span<const unsigned char> file, std::uint64_t fileSize,
                                BitmapLayout& layout) {
    if (fileSize < fileHeaderSize + 4) {
        return BitmapProblem::TooShort;
    }
    if (file[0] != 'B' || file[1] != 'M') {
        return BitmapProblem::NotBitmap;
    }
    // The file size field at offset 2 is ignored: writers get it wrong often enough, and the real
    // size is known.
    const std::uint64_t pixelOffset = readLe32(file, 10);
    const std::uint32_t infoSize = readLe32(file, 14);
    if (!knownInfoHeaderSize(infoSize)) {
        return BitmapProblem::UnknownHeaderSize;
    }
    std::uint64_t headerEnd = fileHeaderSize + infoSize;
    if (fileSize < headerEnd) {
        return BitmapProblem::TooShort;
    }

    const bool core = infoSize == 12;
    const bool os2 = infoSize == 64;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    if (core) {
        width = readLe16(file, 18);
        height = readLe16(file, 20);
        planes = readLe16(file, 22);
        bitCount = readLe16(file, 24);
    } else {
        width = readLe32Signed(file, 18);
        height = readLe32Signed(file, 22);
        planes = readLe16(file, 26);
        bitCount = readLe16(file, 28);
        compression = readLe32(file, 30);
        colorsUsed = readLe32(file, 46);
    }

    if (planes != 1) {
        return BitmapProblem::BadPlanes;
    }
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32) {
        return BitmapProblem::BadBitCount;
    }

    // Codes 0-2 mean the same in every version; 3 is bit fields for Windows but Huffman 1D for
    // OS/2 2.x, which we do not read, nor JPEG (4), PNG (5) or anything newer. Code 6 adds an
    // alpha mask to the bit fields.
    bool masksFollowHeader = false;
    std::uint64_t maskBytes = 0;
    switch (compression) {
    case 0:
        layout.compression =
            bitCount == 16 ? BitmapCompression::BitFields : BitmapCompression::None;
        break;
    case 1:
        if (bitCount != 8) {
            return BitmapProblem::CompressionMismatch;
        }
        layout.compression = BitmapCompression::Rle8;
        break;
    case 2:
        if (bitCount != 4) {
            return BitmapProblem::CompressionMismatch;
        }
        layout.compression = BitmapCompression::Rle4;
        break;
    case 3:
    case 6:
        if (os2) {
            return BitmapProblem::UnsupportedCompression;
        }
        if (bitCount != 16 && bitCount != 32) {
            return BitmapProblem::CompressionMismatch;
        }
        layout.compression = BitmapCompression::BitFields;
        masksFollowHeader = true;
        maskBytes = compression == 6 ? 16 : 12;
        break;
    default:
        return BitmapProblem::UnsupportedCompression;
    }

    if (width < 1) {
        return BitmapProblem::BadWidth;
    }
    if (height == 0) {
        return BitmapProblem::BadHeight;
    }
    layout.topDown = height < 0;
    height = height < 0 ? -height : height;
    if (width > maxPictureDimension || height > maxPictureDimension) {
        return BitmapProblem::TooLarge;
    }
    const bool rle = layout.compression == BitmapCompression::Rle8 ||
                     layout.compression == BitmapCompression::Rle4;
    if (layout.topDown && rle) {
        return BitmapProblem::TopDownRle;
    }
    layout.width = static_cast<int>(width);
    layout.height = static_cast<int>(height);
    layout.bitCount = static_cast<int>(bitCount);

    layout.masks = {};
    if (masksFollowHeader) {
        // The 40-byte header keeps its masks after itself; the later versions hold them inside,
        // the alpha mask only from 56 bytes on.
        std::uint64_t at = fileHeaderSize + 40;
        std::uint64_t count = maskBytes / 4;
        if (infoSize == 40) {
            headerEnd += maskBytes;
            if (fileSize < headerEnd) {
                return BitmapProblem::TooShort;
            }
        } else {
            count = infoSize >= 56 ? 4 : 3;
        }
        for (std::uint64_t i = 0; i < count; ++i) {
            layout.masks[i] = readLe32(file, at + 4 * i);
        }
    } else if (layout.compression == BitmapCompression::BitFields) {
        layout.masks = {0x7C00, 0x03E0, 0x001F, 0}; // 16 bits without masks: 5 bits a channel
    }
    if (bitCount == 16) {
        for (auto& mask : layout.masks) {
            mask &= 0xFFFF; // bits past the pixel never reach a channel
        }
    }
    for (const auto mask : layout.masks) {
        if (!contiguous(mask)) {
            return BitmapProblem::BadMasks;
        }
    }

    layout.palette.clear();
    if (bitCount <= 8) {
        const std::uint64_t entrySize = core ? 3 : 4;
        const std::uint64_t maxEntries = std::uint64_t{1} << bitCount;
        std::uint64_t count = maxEntries;
        if (core) {
            // OS/2 1.x has no count field: a palette shorter than 2^bits shows only in where the
            // pixels start.
            if (pixelOffset > headerEnd) {
                count = std::min(maxEntries, (pixelOffset - headerEnd) / entrySize);
            }
        } else if (colorsUsed != 0) {
            count = colorsUsed;
        }
        if (count > maxEntries) {
            // Entries past 2^bits can never be indexed, but they must still be in the file.
            if (count * entrySize > fileSize - headerEnd) {
                return BitmapProblem::BadPaletteSize;
            }
            count = maxEntries;
        }
        if (count * entrySize > fileSize - headerEnd) {
            return BitmapProblem::PaletteOutsideFile;
        }
        layout.palette.reserve(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t at = headerEnd + i * entrySize;
            layout.palette.push_back(qRgb(file[at + 2], file[at + 1], file[at]));
        }
    }

    if (pixelOffset < headerEnd || pixelOffset > fileSize) {
        return BitmapProblem::BadPixelOffset;
    }
    layout.pixelOffset = pixelOffset;
    layout.pixelBytes = fileSize - pixelOffset;
    // Both factors are below 2^20, so 64 bits cannot overflow here.
    layout.stride = (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
    if (!rle && layout.stride * static_cast<std::uint64_t>(height) > layout.pixelBytes) {
        return BitmapProblem::PixelDataTruncated;
    }

    // The profile's offset counts from the start of the info header. A linked profile (a file
    // name) is ignored: a picture never makes us open another file.
    constexpr std::uint32_t embeddedProfile = 0x4D424544; // "MBED"
    layout.profileOffset = 0;
    layout.profileSize = 0;
    if (infoSize == 124 && readLe32(file, fileHeaderSize + 56) == embeddedProfile) {
        const std::uint64_t offset =
            fileHeaderSize + std::uint64_t{readLe32(file, fileHeaderSize + 112)};
        const std::uint64_t size = readLe32(file, fileHeaderSize + 116);
        if (offset > fileSize || size > fileSize - offset) {
            return BitmapProblem::ProfileOutsideFile;
        }
        layout.profileOffset = offset;
        layout.profileSize = size;
    }
    return BitmapProblem::None;
}

} // namespace pictures
