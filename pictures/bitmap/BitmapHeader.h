// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <QRgb>

namespace pictures {

// Why a file is not a bitmap we can read. Each rejection has its own reason, which the command
// line shows in brackets; the window shows one message for all of them.
enum class BitmapProblem {
    None,
    TooShort,               // fewer bytes than the file and info headers need
    NotBitmap,              // no "BM" signature
    UnknownHeaderSize,      // an info header size no BMP version uses
    BadPlanes,              // planes other than 1
    BadBitCount,            // a bit count we do not read (2, 64, 30000...)
    UnsupportedCompression, // JPEG, PNG, Huffman, RLE24 or an unknown code
    CompressionMismatch,    // RLE8 without 8 bits, RLE4 without 4, bit fields without 16 or 32
    BadWidth,               // width below 1
    BadHeight,              // height 0
    TooLarge,               // width or height above maxPictureDimension
    TopDownRle,             // RLE rows can only run bottom-up
    BadMasks,               // a bit field mask whose bits are not contiguous
    BadPaletteSize,         // more palette entries than the file can hold
    PaletteOutsideFile,     // the palette runs past the end of the file
    BadPixelOffset,         // the pixel array starts inside the headers or past the end
    PixelDataTruncated,     // the file is too short for the uncompressed pixel array
    ProfileOutsideFile,     // an embedded colour profile that runs past the end of the file
    BadRle,                 // compressed data that writes outside the picture or is malformed
    RleTruncated,           // compressed data that ends without an end-of-bitmap code
    UnsupportedProfile,     // an embedded colour profile other than sRGB
    OutOfMemory,            // the image could not be allocated
    QtRefused,              // the layout was fine but Qt's reader still failed
};

const char* describe(BitmapProblem problem);

// Throws the Invalid pictures::PictureError of a bitmap, with the problem as its reason.
[[noreturn]] void refuseBitmap(BitmapProblem problem);

enum class BitmapCompression { None, Rle8, Rle4, BitFields };

// Everything the pixel decoders need, taken from validated headers. Offsets and sizes are 64-bit
// and already checked against the file's length.
struct BitmapLayout {
    int width = 0;
    int height = 0; // always positive; topDown says which way the rows run
    bool topDown = false;
    int bitCount = 0; // 1, 4, 8, 16, 24 or 32
    BitmapCompression compression = BitmapCompression::None;
    // Red, green, blue and alpha masks for 16- and 32-bit pixels (alpha 0 when there is none).
    std::array<std::uint32_t, 4> masks{};
    std::vector<QRgb> palette; // opaque colours, at most 2^bitCount entries for indexed pictures
    std::uint64_t pixelOffset = 0;
    std::uint64_t pixelBytes = 0; // bytes from pixelOffset to the end of the file
    std::uint64_t stride = 0;     // bytes per uncompressed row, padded to 4
    // An ICC colour profile embedded in the file (124-byte headers only); size 0 when none.
    std::uint64_t profileOffset = 0;
    std::uint64_t profileSize = 0;
};

// Every byte the headers, masks and palette of a BMP file can take: the largest info header, its
// masks and 256 four-byte palette entries.
inline constexpr std::size_t bitmapHeadSize = 2048;

// Parses and validates the file and info headers, the masks and the palette of a BMP file of
// fileSize bytes whose first bytes are head: at least bitmapHeadSize of them, or the whole file.
// Nothing proportional to the picture's size is allocated here: the pixel array of an
// uncompressed bitmap is checked to fit in the file before anyone allocates an image for it.
BitmapProblem parseBitmapHeader(std::span<const unsigned char> head, std::uint64_t fileSize,
                                BitmapLayout& layout);

} // namespace pictures
