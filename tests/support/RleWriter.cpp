// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/support/RleWriter.h"

#include <cstdint>
#include <vector>

namespace pictures::testing {

namespace {

// Builds run-length encoded bitmaps on the headers and palette that writeBmp produces. writeRleBmp
// cuts off what follows the palette, then has RowEncoder append each row's codes to the same byte
// array. RowEncoder keeps only a reference to that array, which must outlive it. Its encode method
// adds no end-of-line code; the caller does that after each row.
class RowEncoder {
public:
    RowEncoder(QByteArray& codes, bool four)
        : m_codes(codes)
        , m_four(four) {}

    void encode(const std::vector<std::uint8_t>& row) {
        std::size_t at = 0;
        while (at < row.size()) {
            const std::size_t repeated = runLength(row, at);
            if (repeated >= 2) {
                run(row[at], repeated);
                at += repeated;
                continue;
            }
            // A literal stretches until a run worth its two bytes begins; fewer than three
            // pixels cannot be a literal (counts 0-2 are escapes) and go out as single runs.
            std::size_t stop = at;
            // A pair does not end a literal: 1 2 2 3 stays one literal of four. The first pixel
            // has no repeat here, so stop moves at least once and the outer loop advances.
            while (stop < row.size() && stop - at < 255 && runLength(row, stop) < 3) {
                ++stop;
            }
            if (stop - at < 3) {
                for (; at < stop; ++at) {
                    run(row[at], 1);
                }
            } else {
                literal(row, at, stop);
                at = stop;
            }
        }
    }

private:
    static std::size_t runLength(const std::vector<std::uint8_t>& row, std::size_t at) {
        std::size_t length = 1;
        // A count must fit one byte, so 300 equal pixels become runs of 255 and 45.
        while (at + length < row.size() && length < 255 && row[at + length] == row[at]) {
            ++length;
        }
        return length;
    }

    void append(unsigned byte) { m_codes.append(static_cast<char>(byte)); }

    void run(std::uint8_t index, std::size_t count) {
        append(static_cast<unsigned>(count));
        // An RLE4 run alternates between the high and low half of the byte, so index 5 is written
        // as 0x55.
        append(m_four ? static_cast<unsigned>(index << 4 | index) : index);
    }

    void literal(const std::vector<std::uint8_t>& row, std::size_t from, std::size_t to) {
        append(0);
        append(static_cast<unsigned>(to - from));
        qsizetype bytes = 0;
        // The count above is in pixels even when a byte holds two: in RLE4, 1 2 3 becomes 00 03 12
        // 30.
        for (std::size_t i = from; i < to; i += m_four ? 2 : 1, ++bytes) {
            const unsigned second = m_four && i + 1 < to ? row[i + 1] : 0;
            append(m_four ? static_cast<unsigned>(row[i] << 4) | second : row[i]);
        }
        // Literal data is padded to an even number of bytes; a reader would otherwise look for the
        // next code one byte off.
        if (bytes % 2 != 0) {
            append(0);
        }
    }

    QByteArray& m_codes;
    bool m_four;
};

} // namespace

int paddedWidth(int width, int bitCount) {
    const int pixelsPerWord = 32 / bitCount;
    // Integer division rounds up: width 5 at 4 bits gives (5 + 7) / 8 * 8 = 8.
    return (width + pixelsPerWord - 1) / pixelsPerWord * pixelsPerWord;
}

QByteArray writeRleBmp(const BmpPicture& picture, int encodedWidth) {
    BmpPicture header = picture;
    header.pixel = nullptr;
    QByteArray bytes = writeBmp(header);
    bytes.truncate(static_cast<qsizetype>(bmp::afterInfo + 4 * picture.palette.size()));
    put32(bytes, bmp::compression, picture.bitCount == 4 ? 2 : 1);

    RowEncoder encoder(bytes, picture.bitCount == 4);
    // Rows go bottom-up: stored row 0 is the picture's last.
    for (int y = picture.height - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(encodedWidth), 0);
        for (int x = 0; x < picture.width && x < encodedWidth; ++x) {
            row[static_cast<std::size_t>(x)] =
                picture.pixel ? static_cast<std::uint8_t>(picture.pixel(x, y)) : 0;
        }
        encoder.encode(row);
        bytes.append(2, '\0'); // end of line
    }
    // The length is explicit because the first byte is zero and would end a C string.
    bytes.append("\0\1", 2); // end of bitmap
    put32(bytes, bmp::fileSize, static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

} // namespace pictures::testing
