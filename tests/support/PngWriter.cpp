// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/support/PngWriter.h"

#include <stdexcept>

#include <png.h>

namespace pictures::testing {

namespace {

// Encodes a PngPicture as PNG bytes in memory. writePng first does the allocating work: it packs
// the samples row by row, converts the palette and gathers row pointers in Prepared. guardedWrite
// then makes the libpng calls that can fail on a bad picture, and libpng hands its output piece by
// piece to append, which reaches the QByteArray through the io pointer. A libpng error comes back
// as false, which writePng turns into an exception.
void append(png_structp png, png_bytep data, std::size_t length) {
    static_cast<QByteArray*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

// Nothing is buffered, yet the function must exist: given a null flush, libpng falls back on its
// default, which treats the io pointer as a FILE.
void flush(png_structp) {}

// One row packed as the file stores it: samples below 8 bits share bytes, leftmost highest;
// 16-bit samples are big-endian.
std::vector<unsigned char> packedRow(const PngPicture& picture, int y) {
    // Counts samples, not pixels: an RGB row 4 wide has 12. The picture must hold height times
    // this many, as nothing here checks it.
    const int perRow = picture.width * channelsOf(picture.colorType);
    const std::uint16_t* samples = picture.samples.data() + static_cast<std::size_t>(y) * perRow;
    std::vector<unsigned char> row;
    if (picture.bitDepth == 16) {
        for (int i = 0; i < perRow; ++i) {
            row.push_back(static_cast<unsigned char>(samples[i] >> 8));
            row.push_back(static_cast<unsigned char>(samples[i] & 0xFF));
        }
        return row;
    }
    // Rounded up to whole bytes: 3 samples of 4 bits give (12 + 7) / 8 = 2. The zero fill matters
    // because the loop only ORs bits in.
    row.assign((static_cast<std::size_t>(perRow) * picture.bitDepth + 7) / 8, 0);
    for (int i = 0; i < perRow; ++i) {
        const int bit = i * picture.bitDepth;
        // At depth 2, sample 1 starts at bit 2 and is shifted by 8 - 2 - 2 = 4. A sample too large
        // for its depth would spill into its neighbour.
        row[static_cast<std::size_t>(bit / 8)] |=
            static_cast<unsigned char>(samples[i] << (8 - picture.bitDepth - bit % 8));
    }
    return row;
}

// Everything libpng needs, prepared beforehand: libpng leaves a failed call by longjmp, so the
// frame that calls it holds nothing with a destructor.
struct Prepared {
    std::vector<png_color> palette;
    std::vector<png_bytep> rows;
    png_color_16 transparentColor{};
};

bool guardedWrite(png_structp png, png_infop info, const PngPicture& picture, Prepared& prepared) {
    // A libpng error in any call below lands here a second time, with a nonzero value.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), picture.bitDepth, picture.colorType,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!prepared.palette.empty()) {
        png_set_PLTE(png, info, prepared.palette.data(), static_cast<int>(prepared.palette.size()));
    }
    if (!picture.paletteAlpha.empty()) {
        png_set_tRNS(png, info, picture.paletteAlpha.data(),
                     static_cast<int>(picture.paletteAlpha.size()), nullptr);
    }
    if (picture.transparentColor) {
        png_set_tRNS(png, info, nullptr, 0, &prepared.transparentColor);
    }
    if (picture.gamma) {
        png_set_gAMA(png, info, *picture.gamma);
    }
    // libpng keeps these pointers without copying the rows, so the rows must outlive the write.
    png_set_rows(png, info, prepared.rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

} // namespace

int channelsOf(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

QByteArray writePng(const PngPicture& picture) {
    std::vector<std::vector<unsigned char>> rows;
    for (int y = 0; y < picture.height; ++y) {
        rows.push_back(packedRow(picture, y));
    }
    Prepared prepared;
    for (const QRgb color : picture.palette) {
        prepared.palette.push_back({static_cast<png_byte>(qRed(color)),
                                    static_cast<png_byte>(qGreen(color)),
                                    static_cast<png_byte>(qBlue(color))});
    }
    for (auto& row : rows) {
        prepared.rows.push_back(row.data());
    }
    if (picture.transparentColor) {
        const auto& c = *picture.transparentColor;
        // Grey pictures use gray, RGB ones the other three, so filling both spares a check of the
        // colour type.
        prepared.transparentColor.gray = c[0];
        prepared.transparentColor.red = c[0];
        prepared.transparentColor.green = c[1];
        prepared.transparentColor.blue = c[2];
    }
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, append, flush);
    const bool written = guardedWrite(png, info, picture, prepared);
    // Freed before the throw, so a refused picture does not leak the structs.
    png_destroy_write_struct(&png, &info);
    if (!written) {
        throw std::runtime_error("writePng: libpng refused the picture");
    }
    return bytes;
}

} // namespace pictures::testing
