// SPDX-License-Identifier: GPL-2.0-or-later

// The command line's streamed readers against the whole-picture decoder: the same colour values
// row for row, for bitmaps of every uncompressed layout, RLE bitmaps, PNG of every colour type and
// raw Netpbm, rows asked for only in order, damage reported after the rows before it, a file
// shortened while read refused, and the file never read into memory whole.
#include "conversion/ColorValue.h"
#include "conversion/Picture.h"
#include "pictures/ColorValueOf.h"
#include "pictures/OpenPicture.h"
#include "pictures/PictureContents.h"
#include "pictures/PictureError.h"
#include "pictures/PictureInput.h"
#include "pictures/bitmap/BitmapContents.h"
#include "tests/pictures/TemporaryFiles.h"
#include "tests/support/BmpWriter.h"
#include "tests/support/PngWriter.h"
#include "tests/support/RleWriter.h"

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <png.h>

namespace pictures {
namespace {

using quadrino::ColorValue;
using testing::BmpPicture;
using testing::channelsOf;
using testing::PngPicture;
using testing::TemporaryFiles;

// No real pixel has a top byte, so a hole can be told from every colour.
constexpr ColorValue hole = 0x01000000;

std::shared_ptr<const PictureInput> inputOf(const QString& path) {
    return std::make_shared<const PictureInput>(PictureInput::fromFile(path.toStdString()));
}

// The rows as the command line converted every picture before streaming: the whole picture
// decoded, fully transparent pixels of a picture with holes read as the hole value.
std::vector<ColorValue> wholeRows(const DecodedPicture& decoded) {
    std::vector<ColorValue> values;
    for (int y = 0; y < decoded.image.height(); ++y) {
        for (int x = 0; x < decoded.image.width(); ++x) {
            const QRgb pixel = decoded.image.pixel(x, y);
            values.push_back(decoded.transparentHoles && qAlpha(pixel) == 0 ? hole
                                                                            : colorValueOf(pixel));
        }
    }
    return values;
}

std::vector<ColorValue> streamedRows(StreamedPicture& picture) {
    picture.setHoleValue(hole);
    return quadrino::allPixels(picture);
}

// Empty when both hold the same values, else where they first differ.
std::string firstDifference(const std::vector<ColorValue>& streamed,
                            const std::vector<ColorValue>& whole, int width) {
    if (streamed.size() != whole.size()) {
        return "sizes differ: " + std::to_string(streamed.size()) + " against " +
               std::to_string(whole.size());
    }
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (streamed[i] != whole[i]) {
            std::ostringstream text;
            text << "pixel (" << i % width << ", " << i / width << "): streamed " << std::hex
                 << streamed[i] << ", whole " << whole[i];
            return text.str();
        }
    }
    return {};
}

// Streams the file at path and compares it with the whole-picture decoder, the pixel picked by
// colorAt included. Returns false when the file does not stream.
bool expectStreamsAsDecodedWhole(const QString& path) {
    // An input of its own for each, so that the streamed reader reads the file, not a copy.
    const DecodedPicture decoded = decodePictureContents(inputOf(path)->bytes());
    const std::unique_ptr<StreamedPicture> streamed = openStreamedPicture(inputOf(path));
    if (!streamed) {
        return false;
    }
    const int width = decoded.image.width();
    const int height = decoded.image.height();
    EXPECT_EQ(streamed->width(), width);
    EXPECT_EQ(streamed->height(), height);
    // Picked before the rows are read, as --background-at does; alpha ignored even on a hole.
    std::vector<std::pair<int, int>> picked = {
        {0, 0}, {width - 1, height / 2}, {width / 2, height - 1}};
    const std::vector<ColorValue> whole = wholeRows(decoded);
    if (const auto firstHole = std::find(whole.begin(), whole.end(), hole);
        firstHole != whole.end()) {
        const auto at = static_cast<int>(firstHole - whole.begin());
        picked.emplace_back(at % width, at / width);
    }
    for (const auto& [x, y] : picked) {
        EXPECT_EQ(streamed->colorAt(x, y), colorValueOf(decoded.image.pixel(x, y)))
            << "colorAt(" << x << ", " << y << ")";
    }
    EXPECT_EQ(firstDifference(streamedRows(*streamed), whole, width), "");
    return true;
}

// ---- bitmaps --------------------------------------------------------------------------------

// Every bmpsuite file the whole-picture decoder accepts streams to the same colour values; every
// file it refuses (RLE codes that leave the picture or stop short among them) is refused here too,
// never streamed.
// The 24- and 32-bit files are decoded whole by Qt's reader, so this holds our row decoder to it.
TEST(StreamedBitmap, MatchesTheWholePictureDecoderOnBmpSuite) {
    const QString suite = QStringLiteral(QUADRINO_TESTDATA_DIR "/bmpsuite");
    std::set<std::string> streamedKinds;
    for (const QString folder : {"g", "q", "b"}) {
        for (const QString& name : QDir(suite + "/" + folder).entryList({"*.bmp"}, QDir::Files)) {
            const QString path = suite + "/" + folder + "/" + name;
            SCOPED_TRACE((folder + "/" + name).toStdString());
            const auto input = inputOf(path);
            bool wholeLoads = true;
            try {
                decodePictureContents(input->bytes());
            } catch (const PictureError&) {
                wholeLoads = false;
            }
            if (!wholeLoads) {
                std::unique_ptr<StreamedPicture> streamed;
                try {
                    streamed = openStreamedPicture(input);
                } catch (const PictureError&) {
                }
                EXPECT_EQ(streamed, nullptr) << "streams a file decoded whole is refused";
                continue;
            }
            if (expectStreamsAsDecodedWhole(path)) {
                const auto bytes = input->bytes();
                const BitmapLayout layout = validBitmapLayout(bytes);
                streamedKinds.insert(std::to_string(layout.bitCount) + " bits");
                if (layout.compression == BitmapCompression::Rle8 ||
                    layout.compression == BitmapCompression::Rle4) {
                    streamedKinds.insert("RLE" + std::to_string(layout.bitCount));
                }
                streamedKinds.insert(layout.topDown ? "top-down" : "bottom-up");
            }
        }
    }
    // The suite reached every kind of row, so a lost folder cannot pass by testing nothing.
    for (const char* kind : {"1 bits", "4 bits", "8 bits", "16 bits", "24 bits", "32 bits",
                             "top-down", "bottom-up", "RLE8", "RLE4"}) {
        EXPECT_TRUE(streamedKinds.count(kind)) << kind << " never streamed";
    }
}

struct BitmapCase {
    const char* name;
    int bitCount;
    std::optional<std::array<std::uint32_t, 3>> masks;
};

// Odd widths put every amount of padding at the end of the rows, and pixels that straddle bytes
// (1 and 4 bits); each layout both bottom-up and top-down.
TEST(StreamedBitmap, OddWidthsAndBothRowOrdersMatchTheWholePicture) {
    const TemporaryFiles files;
    const std::vector<BitmapCase> cases = {
        {"indexed 1", 1, std::nullopt},
        {"indexed 4", 4, std::nullopt},
        {"indexed 8", 8, std::nullopt},
        {"16 bits 5-5-5", 16, std::nullopt},
        {"16 bits 5-6-5", 16, std::array<std::uint32_t, 3>{0xF800, 0x07E0, 0x001F}},
        {"24 bits", 24, std::nullopt},
        {"32 bits", 32, std::nullopt},
        {"32 bits 10-10-10", 32, std::array<std::uint32_t, 3>{0x3FF00000, 0x000FFC00, 0x3FF}},
    };
    for (const BitmapCase& c : cases) {
        for (const int width : {1, 2, 3, 5, 7, 9}) {
            for (const bool topDown : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + ", width " + std::to_string(width) +
                             (topDown ? ", top-down" : ", bottom-up"));
                BmpPicture picture;
                picture.width = width;
                picture.height = 4;
                picture.bitCount = c.bitCount;
                picture.topDown = topDown;
                picture.masks = c.masks;
                const int colors = c.bitCount <= 8 ? 1 << c.bitCount : 0;
                for (int i = 0; i < colors; ++i) {
                    picture.palette.push_back(qRgb(i * 37 % 256, i * 91 % 256, 255 - i));
                }
                picture.pixel = [&c, colors](int x, int y) {
                    const std::uint32_t value = static_cast<std::uint32_t>(x * 2654435761u) ^
                                                static_cast<std::uint32_t>(y * 40503u + y);
                    if (colors != 0) {
                        return value % static_cast<std::uint32_t>(colors);
                    }
                    return c.bitCount == 16 ? value & 0xFFFF : value & 0xFFFFFF;
                };
                const QString path = files.write("picture.bmp", testing::writeBmp(picture));
                EXPECT_TRUE(expectStreamsAsDecodedWhole(path));
            }
        }
    }
}

TEST(StreamedBitmap, DamagedHeadersAreRefusedWithTheWholePictureDecodersWords) {
    const TemporaryFiles files;
    BmpPicture picture;
    picture.width = 3;
    picture.height = 2;
    const QByteArray good = testing::writeBmp(picture);
    QByteArray cut = good.left(good.size() - 1);
    QByteArray huge = good;
    testing::put32(huge, testing::bmp::width, 16385);
    QByteArray badBits = good;
    testing::put16(badBits, testing::bmp::bitCount, 7);
    for (const auto& [name, bytes] : {std::pair{"cut", cut}, {"huge", huge}, {"bits", badBits}}) {
        SCOPED_TRACE(name);
        const auto input = inputOf(files.write(QString(name) + ".bmp", bytes));
        std::string whole;
        try {
            decodePictureContents(input->bytes());
        } catch (const PictureError& error) {
            whole = error.what();
        }
        ASSERT_FALSE(whole.empty());
        try {
            openStreamedPicture(input);
            ADD_FAILURE() << "streams a damaged file";
        } catch (const PictureError& error) {
            EXPECT_EQ(error.what(), whole);
        }
    }
}

// RLE8 and RLE4 as the tests' writer compresses them: odd widths, every row encoded at its own
// width or at its padded width as ImageMagick does, so runs and literals reach past the row end.
TEST(StreamedRleBitmap, WrittenFilesMatchTheWholePicture) {
    const TemporaryFiles files;
    for (const int bitCount : {8, 4}) {
        for (const int width : {1, 2, 3, 5, 7, 9, 300}) {
            BmpPicture picture;
            picture.width = width;
            picture.height = 5;
            picture.bitCount = bitCount;
            for (int i = 0; i < 1 << bitCount; ++i) {
                picture.palette.push_back(qRgb(i * 37 % 256, i * 91 % 256, 255 - i));
            }
            // Stretches of one colour (runs) between noise (literals).
            picture.pixel = [bitCount](int x, int y) {
                const std::uint32_t noise = static_cast<std::uint32_t>(x * 2654435761u) ^
                                            static_cast<std::uint32_t>(y * 40503u);
                return (x / 4 + y) % 3 == 0 ? 1u : (noise >> 7) % (1u << bitCount);
            };
            for (const int encodedWidth : {width, testing::paddedWidth(width, bitCount)}) {
                SCOPED_TRACE("RLE" + std::to_string(bitCount) + ", width " + std::to_string(width) +
                             ", encoded at " + std::to_string(encodedWidth));
                const QString path =
                    files.write("picture.bmp", testing::writeRleBmp(picture, encodedWidth));
                EXPECT_TRUE(expectStreamsAsDecodedWhole(path));
            }
        }
    }
}

const QRgb red = qRgb(255, 0, 0);
const QRgb green = qRgb(0, 255, 0);
const QRgb blue = qRgb(0, 0, 255);

// A 4 x 3 RLE picture (bitCount 8 or 4) in red, green and blue, codes following the palette.
QByteArray rleBitmap(const QByteArray& codes, int bitCount) {
    BmpPicture picture;
    picture.width = 4;
    picture.height = 3;
    picture.bitCount = bitCount;
    picture.palette = {red, green, blue};
    QByteArray bytes = testing::writeBmp(picture);
    bytes.truncate(testing::bmp::afterInfo + 12);
    testing::put32(bytes, testing::bmp::compression, bitCount == 8 ? 1 : 2);
    bytes.append(codes);
    testing::put32(bytes, testing::bmp::fileSize, static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

// Codes whose rows are not simply one after another: a row's drawing can start where a delta
// from a lower row left the cursor, rows can have no codes at all, and the bitmap can end early.
// Each decodes to the rows given, streamed and whole.
TEST(StreamedRleBitmap, DeltasAcrossRowsAndAnEarlyEnd) {
    const struct {
        const char* name;
        int bitCount;
        QByteArray codes;
        std::vector<std::vector<QRgb>> rows; // from the top
    } cases[] = {
        {"delta over a whole row keeps its x",
         8,
         QByteArray("\x01\x01\x00\x02\x01\x02\x02\x02\x00\x01", 10),
         {{red, red, blue, blue}, {red, red, red, red}, {green, red, red, red}}},
        {"delta along the row, then the next row",
         8,
         QByteArray("\x01\x01\x00\x02\x02\x00\x01\x02\x00\x00\x01\x01\x00\x01", 14),
         {{red, red, red, red}, {green, red, red, red}, {green, red, red, blue}}},
        {"delta into the next row, then its end of line",
         8,
         QByteArray("\x00\x02\x03\x01\x01\x01\x00\x00\x02\x02\x00\x01", 12),
         {{blue, blue, red, red}, {red, red, red, green}, {red, red, red, red}}},
        {"end of the bitmap after the first row",
         8,
         QByteArray("\x04\x02\x00\x01", 4),
         {{red, red, red, red}, {red, red, red, red}, {blue, blue, blue, blue}}},
        {"delta to just above the top row",
         8,
         QByteArray("\x02\x01\x00\x02\x00\x03\x00\x01", 8),
         {{red, red, red, red}, {red, red, red, red}, {green, green, red, red}}},
        {"RLE4 delta across rows, literal of odd length",
         4,
         QByteArray("\x00\x02\x01\x02\x00\x03\x12\x10\x00\x01", 10),
         {{red, green, blue, green}, {red, red, red, red}, {red, red, red, red}}},
    };
    const TemporaryFiles files;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = files.write("picture.bmp", rleBitmap(c.codes, c.bitCount));
        const auto streamed = openStreamedPicture(inputOf(path));
        ASSERT_NE(streamed, nullptr);
        std::vector<ColorValue> expected;
        for (const auto& row : c.rows) {
            for (const QRgb pixel : row) {
                expected.push_back(colorValueOf(pixel));
            }
        }
        EXPECT_EQ(firstDifference(streamedRows(*streamed), expected, 4), "");
        EXPECT_TRUE(expectStreamsAsDecodedWhole(path));
    }
}

// Codes that stop short or leave the picture are found when the picture is opened, before any
// row, and named in the whole-picture decoder's words.
TEST(StreamedRleBitmap, DamagedCodesAreRefusedOnOpening) {
    const QByteArray good("\x04\x01\x00\x00\x04\x02\x00\x00\x04\x01\x00\x01", 12);
    const struct {
        const char* name;
        QByteArray codes;
    } cases[] = {
        {"no end of the bitmap", good.left(10)},
        {"cut inside a code", good.left(11)},
        {"literal cut short", QByteArray("\x00\x04\x01\x01", 4)},
        {"delta cut short", QByteArray("\x00\x02\x01", 3)},
        {"delta past the padded row", QByteArray("\x00\x02\x05\x00\x00\x01", 6)},
        {"delta past the top", QByteArray("\x00\x02\x00\x04\x00\x01", 6)},
        {"run above the top row", good.left(10) + QByteArray("\x00\x00\x01\x01\x00\x01", 6)},
    };
    const TemporaryFiles files;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto input = inputOf(files.write("picture.bmp", rleBitmap(c.codes, 8)));
        std::string whole;
        try {
            decodePictureContents(input->bytes());
        } catch (const PictureError& error) {
            whole = error.what();
        }
        ASSERT_TRUE(whole.starts_with("Bitmap image is not valid (RLE")) << whole;
        try {
            openStreamedPicture(input);
            ADD_FAILURE() << "opens damaged codes";
        } catch (const PictureError& error) {
            EXPECT_EQ(error.what(), whole);
        }
    }
}

TEST(StreamedPicture, RowsOnlyInOrderFromTheTop) {
    const TemporaryFiles files;
    BmpPicture picture;
    picture.height = 3;
    const QString path = files.write("picture.bmp", testing::writeBmp(picture));
    std::vector<ColorValue> row(static_cast<std::size_t>(picture.width));
    const std::vector<std::vector<int>> wrongOrders = {{1}, {0, 0}, {0, 2}, {0, 1, 2, 0}};
    for (const auto& order : wrongOrders) {
        const auto streamed = openStreamedPicture(inputOf(path));
        ASSERT_NE(streamed, nullptr);
        for (std::size_t i = 0; i + 1 < order.size(); ++i) {
            streamed->readRow(order[i], row.data());
        }
        EXPECT_THROW(streamed->readRow(order.back(), row.data()), std::logic_error)
            << "row " << order.back() << " after " << order.size() - 1 << " rows";
    }
}

// Rows are read from the file as they are needed: a file cut short after it was opened (another
// program rewriting it) ends the reading with an error, never a SIGBUS or made-up pixels, whether
// its rows are stored plain, compressed by RLE or in a PNG's stream.
TEST(StreamedPicture, AFileShortenedWhileReadFailsWithAnError) {
    const TemporaryFiles files;
    BmpPicture bitmap;
    bitmap.width = 1000;
    bitmap.height = 1000;
    bitmap.pixel = [](int x, int y) { return static_cast<std::uint32_t>(x * 7919 + y * 104729); };
    BmpPicture indexed = bitmap;
    indexed.bitCount = 8;
    for (int i = 0; i < 256; ++i) {
        indexed.palette.push_back(qRgb(i, 255 - i, i / 2));
    }
    indexed.pixel = [](int x, int y) { return static_cast<std::uint32_t>(x * 7 + y * 13) % 256; };
    PngPicture png;
    png.width = 1000;
    png.height = 1000;
    png.colorType = PNG_COLOR_TYPE_RGB;
    // Noise, so that the compressed rows spread over the whole file.
    std::uint32_t noise = 1;
    for (int i = 0; i < 1000 * 1000 * 3; ++i) {
        noise = noise * 1664525u + 1013904223u;
        png.samples.push_back(static_cast<std::uint16_t>(noise >> 24));
    }
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"bitmap.bmp", testing::writeBmp(bitmap)},
        {"rle8.bmp", testing::writeRleBmp(indexed, 1000)},
        {"picture.png", testing::writePng(png)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = files.write(c.name, c.bytes);
        const auto input = inputOf(path);
        const auto streamed = openStreamedPicture(input);
        ASSERT_NE(streamed, nullptr);
        // Past the headers and the RLE check, before most of the rows.
        ASSERT_TRUE(QFile::resize(path, c.bytes.size() / 3));
        std::vector<ColorValue> row(1000);
        try {
            for (int y = 0; y < streamed->height(); ++y) {
                streamed->readRow(y, row.data());
            }
            ADD_FAILURE() << "every row read from a shortened file";
        } catch (const PictureError& error) {
            EXPECT_STREQ(error.what(), "File shortened while it was read");
        }
    }
}

// A picture read whole reads the file as it is by then: one cut short after it was opened is
// just shorter, and refused as such.
TEST(PictureInput, AFileShortenedBeforeItIsReadWholeIsReadAsItIsThen) {
    const TemporaryFiles files;
    BmpPicture picture;
    picture.width = 300;
    picture.height = 300;
    const QByteArray bytes = testing::writeBmp(picture);
    const QString path = files.write("picture.bmp", bytes);
    const PictureInput input = PictureInput::fromFile(path.toStdString());
    ASSERT_TRUE(QFile::resize(path, 5000));
    EXPECT_EQ(input.size(), static_cast<std::size_t>(bytes.size()));
    ASSERT_EQ(input.bytes().size(), 5000u);
    EXPECT_TRUE(std::equal(input.bytes().begin(), input.bytes().end(),
                           reinterpret_cast<const unsigned char*>(bytes.constData())));
    try {
        decodePictureContents(input.bytes());
        ADD_FAILURE() << "a shortened bitmap decoded";
    } catch (const PictureError& error) {
        EXPECT_STREQ(error.what(), "Bitmap image is not valid (file too short for its pixels)");
    }
}

// A 24 MiB bitmap read row by row, in both directions, is never read into memory whole.
TEST(StreamedBitmap, NeverHoldsTheWholeFile) {
    const TemporaryFiles files;
    for (const bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        BmpPicture picture;
        picture.width = 4096;
        picture.height = 2048;
        picture.topDown = topDown;
        picture.pixel = [](int x, int y) { return static_cast<std::uint32_t>(x * 31 + y); };
        const QString path = files.write("big.bmp", testing::writeBmp(picture));
        const auto input = inputOf(path);
        const auto streamed = openStreamedPicture(input);
        ASSERT_NE(streamed, nullptr);
        std::vector<ColorValue> row(4096);
        for (int y = 0; y < picture.height; ++y) {
            streamed->readRow(y, row.data());
            ASSERT_EQ(row[5], colorValueOf(static_cast<QRgb>(5 * 31 + y)));
        }
        EXPECT_FALSE(input->heldInMemory());
    }
}

// A 16 MiB RLE8 bitmap of literals: neither the check on opening nor the rows read after it read
// the file into memory whole.
TEST(StreamedRleBitmap, NeverHoldsTheWholeFile) {
    const TemporaryFiles files;
    BmpPicture picture;
    picture.width = 4096;
    picture.height = 4096;
    picture.bitCount = 8;
    for (int i = 0; i < 256; ++i) {
        picture.palette.push_back(qRgb(i, 255 - i, i / 2));
    }
    picture.pixel = [](int x, int y) { return static_cast<std::uint32_t>(x * 7 + y * 3) % 256; };
    const QString path = files.write("big.bmp", testing::writeRleBmp(picture, 4096));
    const auto input = inputOf(path);
    ASSERT_GT(input->size(), std::size_t{16} << 20);
    const auto streamed = openStreamedPicture(input);
    ASSERT_NE(streamed, nullptr);
    std::vector<ColorValue> row(4096);
    for (int y = 0; y < picture.height; ++y) {
        streamed->readRow(y, row.data());
        ASSERT_EQ(row[5], colorValueOf(picture.palette[(5 * 7 + y * 3) % 256]));
    }
    EXPECT_FALSE(input->heldInMemory());
}

// ---- PNG ------------------------------------------------------------------------------------

struct PngCase {
    const char* name;
    int colorType;
    int bitDepth;
    bool transparentColor = false; // a tRNS colour (grey, RGB) or palette alphas
    std::optional<double> gamma = std::nullopt;
};

// A 13 x 7 picture of the case's kind. Samples are spread over the whole range; alpha samples
// include 0 and, at 16 bits, the small values that round to an alpha of 0 in 8 bits; some pixels
// hold the tRNS colour.
PngPicture pngFor(const PngCase& c) {
    PngPicture picture;
    picture.width = 13;
    picture.height = 7;
    picture.colorType = c.colorType;
    picture.bitDepth = c.bitDepth;
    picture.gamma = c.gamma;
    const int channels = channelsOf(c.colorType);
    const bool alpha = (c.colorType & PNG_COLOR_MASK_ALPHA) != 0;
    const std::uint32_t levels = 1u << c.bitDepth;
    const std::uint16_t alphaLevels[] = {0, 1, 128, 129, 255, 256, 40000, 65535};
    unsigned noise = 2024;
    for (int i = 0; i < picture.width * picture.height; ++i) {
        for (int channel = 0; channel < channels; ++channel) {
            noise = noise * 1103515245u + 12345u;
            std::uint32_t sample = (noise >> 8) % levels;
            if (alpha && channel == channels - 1 && i % 3 != 0) {
                sample = c.bitDepth == 16 ? alphaLevels[i % 8] : (i % 2 == 0 ? 0 : sample);
            }
            if (c.transparentColor && c.colorType != PNG_COLOR_TYPE_PALETTE && i % 4 == 1) {
                sample = levels / 3; // the tRNS colour below, in every channel
            }
            picture.samples.push_back(static_cast<std::uint16_t>(sample));
        }
    }
    if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
        for (std::uint32_t i = 0; i < levels; ++i) {
            picture.palette.push_back(qRgb(i * 53 % 256, i * 17 % 256, i * 201 % 256));
        }
        if (c.transparentColor) {
            // Fewer alphas than entries: the rest are opaque.
            for (std::uint32_t i = 0; i < (levels + 1) / 2; ++i) {
                picture.paletteAlpha.push_back(static_cast<unsigned char>(i % 3 == 0 ? 0 : i * 40));
            }
        }
    } else if (c.transparentColor) {
        const auto level = static_cast<std::uint16_t>(levels / 3);
        picture.transparentColor = std::array<std::uint16_t, 3>{level, level, level};
    }
    return picture;
}

void PrintTo(const PngCase& c, std::ostream* out) {
    *out << c.name;
}

class StreamedPngKinds : public ::testing::TestWithParam<PngCase> {};

TEST_P(StreamedPngKinds, MatchWhatQtDecodes) {
    const TemporaryFiles files;
    const QString path = files.write("picture.png", testing::writePng(pngFor(GetParam())));
    EXPECT_TRUE(expectStreamsAsDecodedWhole(path)) << "not streamed";
}

INSTANTIATE_TEST_SUITE_P(
    ColorTypes, StreamedPngKinds,
    ::testing::Values(PngCase{"Grey1", PNG_COLOR_TYPE_GRAY, 1},
                      PngCase{"Grey2Transparent", PNG_COLOR_TYPE_GRAY, 2, true},
                      PngCase{"Grey4", PNG_COLOR_TYPE_GRAY, 4},
                      PngCase{"Grey8", PNG_COLOR_TYPE_GRAY, 8},
                      PngCase{"Grey8Transparent", PNG_COLOR_TYPE_GRAY, 8, true},
                      PngCase{"Grey16", PNG_COLOR_TYPE_GRAY, 16},
                      PngCase{"Grey16Transparent", PNG_COLOR_TYPE_GRAY, 16, true},
                      PngCase{"GreyAlpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
                      PngCase{"GreyAlpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
                      PngCase{"Rgb8", PNG_COLOR_TYPE_RGB, 8},
                      PngCase{"Rgb8Transparent", PNG_COLOR_TYPE_RGB, 8, true},
                      PngCase{"Rgb16", PNG_COLOR_TYPE_RGB, 16},
                      PngCase{"Rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8},
                      PngCase{"Rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
                      PngCase{"Palette1", PNG_COLOR_TYPE_PALETTE, 1},
                      PngCase{"Palette2Transparent", PNG_COLOR_TYPE_PALETTE, 2, true},
                      PngCase{"Palette4", PNG_COLOR_TYPE_PALETTE, 4},
                      PngCase{"Palette8", PNG_COLOR_TYPE_PALETTE, 8},
                      PngCase{"Palette8Transparent", PNG_COLOR_TYPE_PALETTE, 8, true},
                      // Neither applies the gamma: the samples are the colours.
                      PngCase{"Rgb8Gamma", PNG_COLOR_TYPE_RGB, 8, false, 1.0},
                      PngCase{"Rgba16Gamma", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, 0.8}),
    [](const auto& info) { return std::string(info.param.name); });

// Every 16-bit level turned into 8 bits as Qt rounds it, in each of Qt's 16-bit paths (grey,
// RGB without alpha, RGBA), and every alpha level decides a hole the same way.
TEST(StreamedPng, EverySixteenBitLevelRoundsAsQtDoes) {
    const TemporaryFiles files;
    for (const int colorType :
         {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA}) {
        SCOPED_TRACE(colorType);
        PngPicture picture;
        picture.width = 256;
        picture.height = 256;
        picture.colorType = colorType;
        picture.bitDepth = 16;
        for (int level = 0; level < 65536; ++level) {
            for (int channel = 0; channel < channelsOf(colorType); ++channel) {
                // Channels apart, so a swapped pair would show.
                picture.samples.push_back(static_cast<std::uint16_t>(level + channel * 4099));
            }
        }
        EXPECT_TRUE(expectStreamsAsDecodedWhole(files.write("levels.png", writePng(picture))));
    }
}

// Interlaced rows come together only in the last pass; Qt scrambles 16-bit RGB with a tRNS colour,
// and the command line keeps giving what it gives.
TEST(StreamedPng, WhatCannotStreamExactlyIsLeftToTheWholePictureDecoder) {
    const TemporaryFiles files;
    PngPicture interlaced = pngFor({"Rgb8", PNG_COLOR_TYPE_RGB, 8});
    interlaced.interlaced = true;
    EXPECT_EQ(openStreamedPicture(inputOf(files.write("interlaced.png", writePng(interlaced)))),
              nullptr);
    const PngPicture transparent16 = pngFor({"Rgb16Transparent", PNG_COLOR_TYPE_RGB, 16, true});
    EXPECT_EQ(openStreamedPicture(inputOf(files.write("rgb16trns.png", writePng(transparent16)))),
              nullptr);
    // Its 8-bit sibling and 16-bit grey with a tRNS level stream.
    EXPECT_NE(openStreamedPicture(inputOf(files.write(
                  "rgb8trns.png", writePng(pngFor({"", PNG_COLOR_TYPE_RGB, 8, true}))))),
              nullptr);
    EXPECT_NE(openStreamedPicture(inputOf(files.write(
                  "grey16trns.png", writePng(pngFor({"", PNG_COLOR_TYPE_GRAY, 16, true}))))),
              nullptr);
}

PngPicture noisyPng(int width, int height) {
    PngPicture picture;
    picture.width = width;
    picture.height = height;
    picture.colorType = PNG_COLOR_TYPE_RGB;
    unsigned noise = 7;
    for (int i = 0; i < width * height * 3; ++i) {
        noise = noise * 1103515245u + 12345u;
        picture.samples.push_back(static_cast<std::uint16_t>(noise >> 24));
    }
    return picture;
}

// Reads rows until one fails; returns how many came out and the failure's words. With whole,
// every row that came out must equal it.
std::pair<int, std::string> rowsBeforeFailure(StreamedPicture& picture,
                                              const std::vector<ColorValue>* whole) {
    std::vector<ColorValue> row(static_cast<std::size_t>(picture.width()));
    for (int y = 0; y < picture.height(); ++y) {
        try {
            picture.readRow(y, row.data());
        } catch (const PictureError& error) {
            return {y, error.what()};
        }
        if (whole != nullptr) {
            EXPECT_TRUE(std::equal(row.begin(), row.end(), whole->begin() + y * picture.width()))
                << "row " << y;
        }
    }
    return {picture.height(), ""};
}

// Noise does not compress, so cutting the file halfway loses about half the rows. The rows
// before the cut come out as they are; then the reader says the file is cut. A file whose rows
// are all there but whose end is missing fails at its last row, so nothing incomplete is taken
// for a whole picture.
TEST(StreamedPng, DamageFoundPartWayIsReportedAfterTheRowsBeforeIt) {
    const TemporaryFiles files;
    const QByteArray whole = writePng(noisyPng(256, 192));
    const std::vector<ColorValue> wholeValues = wholeRows(
        decodePictureContents(std::span(reinterpret_cast<const unsigned char*>(whole.constData()),
                                        static_cast<std::size_t>(whole.size()))));

    const auto half =
        openStreamedPicture(inputOf(files.write("half.png", whole.left(whole.size() / 2))));
    ASSERT_NE(half, nullptr);
    const auto [halfRows, halfError] = rowsBeforeFailure(*half, &wholeValues);
    EXPECT_GT(halfRows, 60);
    EXPECT_LT(halfRows, 100);
    EXPECT_EQ(halfError, "PNG image is not valid (truncated)");

    const auto noEnd =
        openStreamedPicture(inputOf(files.write("no-end.png", whole.left(whole.size() - 12))));
    ASSERT_NE(noEnd, nullptr);
    EXPECT_EQ(rowsBeforeFailure(*noEnd, &wholeValues),
              std::pair(191, std::string("PNG image is not valid (truncated)")));

    // A changed byte inside the pixel data fails its chunk's checksum: libpng's reason, on one
    // line, and nothing printed by libpng itself. The rows before the checksum is reached may
    // already show the damage, so they are not compared.
    QByteArray damaged = whole;
    damaged[whole.size() / 2] = static_cast<char>(damaged[whole.size() / 2] ^ 0x55);
    const auto bad = openStreamedPicture(inputOf(files.write("damaged.png", damaged)));
    ASSERT_NE(bad, nullptr);
    ::testing::internal::CaptureStderr();
    const auto [badRows, badError] = rowsBeforeFailure(*bad, nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_LT(badRows, 192);
    EXPECT_TRUE(badError.starts_with("PNG image is not valid (")) << badError;
    EXPECT_EQ(badError.find('\n'), std::string::npos) << badError;

    // Damage in the header is found before any row.
    EXPECT_THROW(openStreamedPicture(inputOf(files.write("header.png", whole.left(20)))),
                 PictureError);
}

TEST(StreamedPng, TooLargeIsRefusedBeforeAnyRow) {
    const TemporaryFiles files;
    PngPicture picture = noisyPng(16385, 1);
    try {
        openStreamedPicture(inputOf(files.write("wide.png", writePng(picture))));
        ADD_FAILURE() << "a picture wider than 16384 pixels streams";
    } catch (const PictureError& error) {
        EXPECT_STREQ(error.what(), "Picture too large (16385 x 1 pixels; at most 16384 x 16384)");
    }
}

// ---- Netpbm ---------------------------------------------------------------------------------

// A Netpbm file of width x height pixels whose samples are sample(x, y, channel) (below maxval).
QByteArray netpbm(const char* header, int width, int height, int channels, int maxval,
                  int (*sample)(int x, int y, int channel)) {
    QByteArray file(header);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const int value = sample(x, y, c) % (maxval + 1);
                if (maxval > 255) {
                    file += static_cast<char>(value >> 8);
                }
                file += static_cast<char>(value & 0xFF);
            }
        }
    }
    return file;
}

int spread(int x, int y, int channel) {
    return x * 7919 + y * 104729 + channel * 37;
}

// Alpha 0 on every fifth pixel, so that holes show; other channels spread.
int withHoles(int x, int y, int channel) {
    return channel == 3 && (x + y) % 5 == 0 ? 0 : spread(x, y, channel) | 1;
}

// Raw PGM, PPM and PAM (and PBM's packed bits) stream, pixel for pixel as decoded whole: odd
// widths, 16-bit samples, maxvals that scale, alpha holes, and a raster spanning many stretches.
TEST(StreamedNetpbm, RawRastersMatchTheWholePicture) {
    const TemporaryFiles files;
    QByteArray bits("P4\n# packed\n13 5\n");
    for (int i = 0; i < 2 * 5; ++i) {
        bits += static_cast<char>(i * 37 + 11);
    }
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"bits.pbm", bits},
        {"grey.pgm", netpbm("P5 13 7 255\n", 13, 7, 1, 255, spread)},
        {"grey16.pgm", netpbm("P5\n13 7\n1000\n", 13, 7, 1, 1000, spread)},
        {"colour.ppm", netpbm("P6\n# a comment\n13 7\n31\n", 13, 7, 3, 31, spread)},
        {"colour16.ppm", netpbm("P6 5 3 65535\n", 5, 3, 3, 65535, spread)},
        {"alpha.pam",
         netpbm("P7\nWIDTH 13\nHEIGHT 7\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", 13, 7,
                4, 255, withHoles)},
        {"greyalpha.pam",
         netpbm("P7\nWIDTH 9\nHEIGHT 4\nDEPTH 2\nMAXVAL 300\nENDHDR\n", 9, 4, 2, 300, spread)},
        {"large.ppm", netpbm("P6 1001 700 255\n", 1001, 700, 3, 255, spread)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(expectStreamsAsDecodedWhole(files.write(c.name, c.bytes)));
    }
}

// Plain (text) rasters have no fixed place per row and are decoded whole; a damaged header or a
// raster cut short is refused on opening with the whole decoder's words, and a sample above
// maxval part of the way down after the rows before it.
TEST(StreamedNetpbm, PlainRastersAndDamage) {
    const TemporaryFiles files;
    EXPECT_EQ(openStreamedPicture(inputOf(files.write("plain.pgm", "P2 2 1 255\n0 255\n"))),
              nullptr);
    for (const auto& [name, bytes] : {std::pair{"short.ppm", QByteArray("P6 4 4 255\n\1\2\3")},
                                      std::pair{"header.pgm", QByteArray("P5 4 x 255\n")}}) {
        SCOPED_TRACE(name);
        const QString path = files.write(name, bytes);
        std::string whole;
        try {
            decodePictureContents(inputOf(path)->bytes());
        } catch (const PictureError& error) {
            whole = error.what();
        }
        ASSERT_FALSE(whole.empty());
        try {
            openStreamedPicture(inputOf(path));
            ADD_FAILURE() << "opened";
        } catch (const PictureError& error) {
            EXPECT_EQ(error.what(), whole);
        }
    }
    QByteArray above = netpbm("P5 3 3 200\n", 3, 3, 1, 200, spread);
    above[above.size() - 2] = static_cast<char>(201);
    const auto streamed = openStreamedPicture(inputOf(files.write("above.pgm", above)));
    ASSERT_NE(streamed, nullptr);
    std::vector<ColorValue> row(3);
    streamed->readRow(0, row.data());
    streamed->readRow(1, row.data());
    try {
        streamed->readRow(2, row.data());
        ADD_FAILURE() << "a sample above maxval read";
    } catch (const PictureError& error) {
        EXPECT_STREQ(error.what(), "PGM image is not valid (sample above maxval)");
    }
}

// ---- every streamed reader ------------------------------------------------------------------

// colorAt leaves the rows' order alone whenever it is asked: a pixel above the rows read so far
// takes libpng back to the file's start and a Netpbm reader back before its buffered stretch,
// one below takes them ahead, and the rows after come out as decoded whole all the same.
TEST(StreamedReaders, ColorAtBetweenRowsLeavesTheRowsInOrder) {
    const TemporaryFiles files;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"noise.png", writePng(noisyPng(97, 300))},
        {"large.ppm", netpbm("P6 1001 700 255\n", 1001, 700, 3, 255, spread)},
        {"holes.pam",
         netpbm("P7\nWIDTH 600\nHEIGHT 300\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", 600,
                300, 4, 255, withHoles)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = files.write(c.name, c.bytes);
        const DecodedPicture decoded = decodePictureContents(inputOf(path)->bytes());
        const std::vector<ColorValue> whole = wholeRows(decoded);
        const auto streamed = openStreamedPicture(inputOf(path));
        ASSERT_NE(streamed, nullptr);
        streamed->setHoleValue(hole);
        const int width = streamed->width();
        const int height = streamed->height();
        std::vector<ColorValue> row(static_cast<std::size_t>(width));
        for (int y = 0; y < height; ++y) {
            if (y == height / 2) {
                for (const int pickedY : {1, height / 2 + 1, height - 1, 0}) {
                    EXPECT_EQ(streamed->colorAt(width - 1, pickedY),
                              colorValueOf(decoded.image.pixel(width - 1, pickedY)))
                        << "colorAt(" << width - 1 << ", " << pickedY << ")";
                }
            }
            streamed->readRow(y, row.data());
            ASSERT_TRUE(std::equal(row.begin(), row.end(), whole.begin() + y * width))
                << "row " << y;
        }
    }
}

} // namespace
} // namespace pictures
