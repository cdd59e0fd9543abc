// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/support/BmpWriter.h"

namespace pictures::testing {

// Lays a BMP out in one zero-filled array sized up front: file and info headers, then any masks,
// any palette and the pixel rows. Each part is written at an offset from the bmp constants or
// computed from the sizes before it, so bytes nobody writes, such as row padding and a palette
// entry's fourth byte, stay 0. The caller's pixel function is asked once for each pixel, and its
// value must fit in bitCount bits.
QByteArray writeBmp(const BmpPicture& picture) {
    // Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, so 16 bytes.
    const qsizetype stride = (qsizetype{picture.width} * picture.bitCount + 31) / 32 * 4;
    const qsizetype maskBytes = picture.masks ? 12 : 0;
    const qsizetype paletteBytes =
        picture.bitCount <= 8 ? static_cast<qsizetype>(picture.palette.size()) * 4 : 0;
    const qsizetype offset = bmp::afterInfo + maskBytes + paletteBytes;
    QByteArray bytes(offset + stride * picture.height, '\0');

    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(bytes, bmp::fileSize, static_cast<std::uint32_t>(bytes.size()));
    put32(bytes, bmp::pixelOffset, static_cast<std::uint32_t>(offset));
    put32(bytes, bmp::infoSize, 40);
    put32(bytes, bmp::width, static_cast<std::uint32_t>(picture.width));
    put32(bytes, bmp::height,
          static_cast<std::uint32_t>(picture.topDown ? -picture.height : picture.height));
    put16(bytes, bmp::planes, 1);
    put16(bytes, bmp::bitCount, static_cast<std::uint16_t>(picture.bitCount));
    put32(bytes, bmp::compression, picture.masks ? 3 : 0);
    put32(bytes, bmp::colorsUsed,
          picture.bitCount <= 8 ? static_cast<std::uint32_t>(picture.palette.size()) : 0);
    qsizetype at = bmp::afterInfo;
    if (picture.masks) {
        for (const auto mask : *picture.masks) {
            put32(bytes, at, mask);
            at += 4;
        }
    }
    if (picture.bitCount <= 8) {
        for (const QRgb color : picture.palette) {
            bytes[at] = static_cast<char>(qBlue(color));
            bytes[at + 1] = static_cast<char>(qGreen(color));
            bytes[at + 2] = static_cast<char>(qRed(color));
            at += 4;
        }
    }
    if (!picture.pixel) {
        return bytes;
    }
    for (int y = 0; y < picture.height; ++y) {
        // Bottom-up files store the last row first: with height 3, y = 0 goes to stored row 2.
        const int storedRow = picture.topDown ? y : picture.height - 1 - y;
        char* row = bytes.data() + offset + stride * storedRow;
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t value = picture.pixel(x, y);
            switch (picture.bitCount) {
            case 1:
            case 4:
            case 8: {
                const int bit = x * picture.bitCount;
                // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x =
                // 1 by 0. The OR keeps the neighbours already in that byte.
                const int shift = 8 - picture.bitCount - bit % 8;
                row[bit / 8] = static_cast<char>(row[bit / 8] | value << shift);
                break;
            }
            default:
                for (int byte = 0; byte < picture.bitCount / 8; ++byte) {
                    row[x * picture.bitCount / 8 + byte] = static_cast<char>(value >> (8 * byte));
                }
                break;
            }
        }
    }
    return bytes;
}

} // namespace pictures::testing
