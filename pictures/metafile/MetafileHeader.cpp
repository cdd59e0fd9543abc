// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/metafile/MetafileHeader.h"

#include "pictures/ByteReading.h"
#include "pictures/SizeCap.h"
#include "pictures/bitmap/BitmapHeader.h"
#include "pictures/bitmap/PackedBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pictures {

namespace {

bool sensibleSize(std::int64_t width, std::int64_t height) {
    return width >= 1 && height >= 1 && width <= maxPictureDimension &&
           height <= maxPictureDimension;
}

// Enhanced metafile records: a 32-bit type and a 32-bit size that includes the type and size.
constexpr std::uint32_t emrHeader = 1;
constexpr std::uint32_t emrEof = 14;
constexpr std::uint32_t emfSignature = 0x464D4520; // " EMF"
constexpr std::size_t emfHeaderSize = 88;

// Walks every record: a record that claims to run past the end, or a file that stops before
// EMR_EOF, is refused.
bool wellFormedEnhancedMetafile(std::span<const unsigned char> file) {
    if (file.size() < emfHeaderSize || readLe32(file, 0) != emrHeader ||
        readLe32(file, 4) < emfHeaderSize || readLe32(file, 40) != emfSignature) {
        return false;
    }
    std::size_t at = 0;
    while (file.size() - at >= 8) {
        const std::uint32_t type = readLe32(file, at);
        const std::uint32_t size = readLe32(file, at + 4);
        if (size < 8 || size % 4 != 0 || size > file.size() - at) {
            return false;
        }
        if (type == emrEof) {
            return true;
        }
        at += size;
    }
    return false;
}

// The natural size is the header's bounds in device pixels (inclusive), or, for a metafile that
// records none, its frame in hundredths of a millimetre at 96 pixels per inch.
std::optional<MetafileFrame> enhancedMetafileFrame(std::span<const unsigned char> file) {
    if (!wellFormedEnhancedMetafile(file)) {
        return {};
    }
    const std::int64_t left = readLe32Signed(file, 8);
    const std::int64_t top = readLe32Signed(file, 12);
    const std::int64_t right = readLe32Signed(file, 16);
    const std::int64_t bottom = readLe32Signed(file, 20);
    MetafileFrame frame;
    if (sensibleSize(right - left + 1, bottom - top + 1)) {
        frame.pixels =
            QSize(static_cast<int>(right - left + 1), static_cast<int>(bottom - top + 1));
        return frame;
    }
    const auto pixels = [](std::int64_t hundredthsOfMm) {
        return std::llround(static_cast<double>(hundredthsOfMm) * 96.0 / 2540.0);
    };
    const std::int64_t width =
        pixels(std::int64_t{readLe32Signed(file, 32)} - readLe32Signed(file, 24));
    const std::int64_t height =
        pixels(std::int64_t{readLe32Signed(file, 36)} - readLe32Signed(file, 28));
    if (!sensibleSize(width, height)) {
        return {};
    }
    frame.pixels = QSize(static_cast<int>(width), static_cast<int>(height));
    return frame;
}

// Windows metafiles are read only with the Aldus placeable header in front, which is where
// their size in inches lives; its checksum is the XOR of its first ten 16-bit words.
constexpr std::uint32_t placeableKey = 0x9AC6CDD7;
constexpr std::size_t placeableSize = 22;
constexpr std::size_t wmfHeaderSize = 18;

// Records that carry a packed bitmap, and where it starts among their parameters (after the
// 6 bytes of size and function). libwmf's bitmap reader believes the bitmap's header: one that
// claims a size its bytes do not have sends it into an endless loop, so every such bitmap must
// pass our own decoder first.
struct BitmapRecord {
    std::uint16_t function;
    std::size_t bitmapAt;
    // Where the colour usage word is, if the record has one: only RGB colour tables (usage 0)
    // are taken, the kind our decoder reads.
    std::optional<std::size_t> colorUsageAt;
};
constexpr std::uint16_t dibBitBlt = 0x0940;
constexpr std::uint16_t dibStretchBlt = 0x0B41;
constexpr std::uint16_t dibCreatePatternBrush = 0x0142;
constexpr BitmapRecord bitmapRecords[] = {
    {dibBitBlt, 16, std::nullopt},
    {dibStretchBlt, 20, std::nullopt},
    {0x0F43, 22, 4}, // STRETCHDIB
    {0x0D33, 18, 0}, // SETDIBTODEV
    {dibCreatePatternBrush, 4, 2},
};

bool wellFormedMetafileRecord(std::span<const unsigned char> record) {
    const std::uint16_t function = readLe16(record, 4);
    const auto parameters = record.subspan(6);
    for (const BitmapRecord& kind : bitmapRecords) {
        if (kind.function != function) {
            continue;
        }
        // The two blits also come without a bitmap, as a record of exactly their fixed words
        // plus one reserved word (the high byte of a function is its count of fixed words).
        const bool blit = function == dibBitBlt || function == dibStretchBlt;
        if (blit && record.size() == 2 * ((function >> 8) + 3u)) {
            return true;
        }
        if (parameters.size() < kind.bitmapAt) {
            return false;
        }
        // A pattern brush of style BS_PATTERN (3) holds a device-dependent bitmap instead.
        constexpr std::uint16_t devicePattern = 3;
        if (function == dibCreatePatternBrush && readLe16(parameters, 0) == devicePattern) {
            return false;
        }
        if (kind.colorUsageAt && readLe16(parameters, *kind.colorUsageAt) != 0) {
            return false;
        }
        return wellFormedPackedBitmap(parameters.subspan(kind.bitmapAt));
    }
    return true;
}

// The records after the placeable header: a 9-word header, then records of a 32-bit size in
// words and a 16-bit function, ending with function 0. Returns the size of the largest record in
// words, or nothing for a damaged file.
std::optional<std::uint32_t> largestMetafileRecord(std::span<const unsigned char> file) {
    const auto records = file.subspan(placeableSize);
    const std::uint16_t type = readLe16(records, 0);
    const std::uint16_t headerWords = readLe16(records, 2);
    const std::uint16_t version = readLe16(records, 4);
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300)) {
        return {};
    }
    std::uint32_t largest = 0;
    std::size_t at = wmfHeaderSize;
    while (records.size() - at >= 6) {
        const std::uint32_t words = readLe32(records, at);
        const std::uint64_t bytes = std::uint64_t{words} * 2;
        const std::uint16_t function = readLe16(records, at + 4);
        if (bytes < 6 || bytes > records.size() - at) {
            return {};
        }
        largest = std::max(largest, words);
        if (function == 0) {
            return largest;
        }
        if (!wellFormedMetafileRecord(records.subspan(at, bytes))) {
            return {};
        }
        at += bytes;
    }
    return {};
}

std::optional<MetafileFrame> placeableFrame(std::span<const unsigned char> file) {
    if (file.size() < placeableSize + wmfHeaderSize || readLe32(file, 0) != placeableKey) {
        return {};
    }
    std::uint16_t checksum = 0;
    for (std::size_t word = 0; word < 10; ++word) {
        checksum ^= readLe16(file, 2 * word);
    }
    if (checksum != readLe16(file, 20)) {
        return {};
    }
    const std::optional<std::uint32_t> largestRecord = largestMetafileRecord(file);
    if (!largestRecord) {
        return {};
    }
    const auto coordinate = [&](std::size_t at) {
        return static_cast<double>(static_cast<std::int16_t>(readLe16(file, at)));
    };
    const double unitsPerInch = readLe16(file, 14);
    if (unitsPerInch == 0) {
        return {};
    }
    const double left = coordinate(6);
    const double top = coordinate(8);
    const double right = coordinate(10);
    const double bottom = coordinate(12);
    const std::int64_t width = std::llround((right - left) * 96.0 / unitsPerInch);
    const std::int64_t height = std::llround((bottom - top) * 96.0 / unitsPerInch);
    if (!sensibleSize(width, height)) {
        return {};
    }
    MetafileFrame frame;
    frame.pixels = QSize(static_cast<int>(width), static_cast<int>(height));
    const double toPoints = 72.0 / unitsPerInch;
    frame.leftPoints = static_cast<float>(left * toPoints);
    frame.topPoints = static_cast<float>(top * toPoints);
    frame.rightPoints = static_cast<float>(right * toPoints);
    frame.bottomPoints = static_cast<float>(bottom * toPoints);
    frame.largestRecordWords = *largestRecord;
    return frame;
}

} // namespace

std::optional<MetafileFrame> readMetafileFrame(MetafileKind kind,
                                               std::span<const unsigned char> file) {
    return kind == MetafileKind::Enhanced ? enhancedMetafileFrame(file) : placeableFrame(file);
}

} // namespace pictures
