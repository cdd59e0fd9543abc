// SPDX-License-Identifier: GPL-2.0-or-later

// The window and quadrino-convert decode through one path, so what the window loads converts to
// the very bytes the command line writes: bmpsuite's good bitmaps and icons whose AND masks cut
// holes. The window's side is its loader and a click's colour; the command line's side is the
// built program.
#include "conversion/Conversions.h"
#include "conversion/OutputBuffer.h"
#include "conversion/Picture.h"
#include "pictures/ColorValueOf.h"
#include "platform/PictureFile.h"
#include "tests/pictures/TemporaryFiles.h"

#include <cstdint>
#include <string>
#include <vector>

#include <QDir>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace pictures::testing {
namespace {

using quadrino::ColorValue;
using quadrino::noBackground;

struct Converted {
    int exitCode = -1;
    std::string output;
    std::string errors;
};

Converted commandLine(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(QUADRINO_CONVERT), arguments + QStringList{"-o", "-"});
    Converted result;
    if (!process.waitForFinished(60000)) {
        result.errors = "did not finish";
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput().toStdString();
    result.errors = process.readAllStandardError().toStdString();
    return result;
}

// The window's table of what it loaded: every pixel's colour as a click reads it, holes (where
// the format has them) given the background's value as the command line gives them.
std::string windowTable(const DecodedPicture& loaded, ColorValue background) {
    const QImage& image = loaded.image;
    quadrino::MemoryPicture picture(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const bool hole = loaded.transparentHoles && qAlpha(pixel) == 0;
            picture.setPixel(x, y, hole ? background : colorValueOf(pixel));
        }
    }
    quadrino::OutputBuffer buffer;
    quadrino::convert(
        picture,
        {.mode = quadrino::Mode::Table, .background = quadrino::Background::color(background)},
        buffer);
    return std::string(buffer.savedText());
}

TEST(WindowAndCommandLine, AgreeByteForByteOnEveryGoodBitmapOfTheSuite) {
    const QDir suite(QStringLiteral(QUADRINO_TESTDATA_DIR "/bmpsuite/g"));
    const QStringList names = suite.entryList({"*.bmp"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty()) << "no bitmaps in " << suite.path().toStdString();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = suite.filePath(name);
        const DecodedPicture loaded = platform::loadPictureFile(path);
        ASSERT_EQ(loaded.format, PictureFormat::Bitmap);
        // The background a click on the top-left pixel picks, which the command line picks with
        // --background-at; a picture of many colours keeps most of its cells painted.
        const ColorValue background = colorValueOf(loaded.image.pixel(0, 0));
        const Converted command = commandLine({"--background-at", "0,0", path});
        ASSERT_EQ(command.exitCode, 0) << command.errors;
        EXPECT_EQ(command.output, windowTable(loaded, background));
    }
}

// ---- icons with AND masks -------------------------------------------------------------------

struct IconImage {
    int side = 0;
    int bitCount = 24; // 24, or 8 with a palette of 256 greys and reds
    // The colour of pixel (x, y), rows top first, and whether the AND mask makes it transparent.
    QRgb (*color)(int x, int y, int side) = nullptr;
    bool (*masked)(int x, int y) = nullptr;
};

void put16(QByteArray& bytes, int at, std::uint32_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8 & 0xFF);
}

void put32(QByteArray& bytes, int at, std::uint32_t value) {
    put16(bytes, at, value & 0xFFFF);
    put16(bytes, at + 2, value >> 16);
}

// A BMP icon image as an ICO file holds it: an info header of double height, the palette, the
// colour rows and the mask rows, both bottom-up and padded to four bytes.
QByteArray iconBitmap(const IconImage& icon) {
    const int side = icon.side;
    const int colorStride = (side * icon.bitCount + 31) / 32 * 4;
    const int maskStride = (side + 31) / 32 * 4;
    const int paletteBytes = icon.bitCount == 8 ? 256 * 4 : 0;
    QByteArray bytes(40 + paletteBytes + (colorStride + maskStride) * side, '\0');
    put32(bytes, 0, 40);
    put32(bytes, 4, static_cast<std::uint32_t>(side));
    put32(bytes, 8, static_cast<std::uint32_t>(2 * side));
    put16(bytes, 12, 1);
    put16(bytes, 14, static_cast<std::uint32_t>(icon.bitCount));
    // An 8-bit image takes its palette index from the red of the picture's colour.
    std::vector<QRgb> palette;
    if (icon.bitCount == 8) {
        for (int i = 0; i < 256; ++i) {
            palette.push_back(qRgb(i, (i * 3) % 256, 255 - i));
            put32(bytes, 40 + 4 * i, palette.back() & 0xFFFFFF);
        }
    }
    const int colors = 40 + paletteBytes;
    const int masks = colors + colorStride * side;
    for (int row = 0; row < side; ++row) {
        const int y = side - 1 - row;
        for (int x = 0; x < side; ++x) {
            const QRgb color = icon.color(x, y, side);
            if (icon.bitCount == 8) {
                bytes[colors + row * colorStride + x] = static_cast<char>(qRed(color));
            } else {
                const int at = colors + row * colorStride + 3 * x;
                bytes[at] = static_cast<char>(qBlue(color));
                bytes[at + 1] = static_cast<char>(qGreen(color));
                bytes[at + 2] = static_cast<char>(qRed(color));
            }
            if (icon.masked(x, y)) {
                bytes[masks + row * maskStride + x / 8] =
                    static_cast<char>(bytes[masks + row * maskStride + x / 8] | 0x80 >> (x % 8));
            }
        }
    }
    return bytes;
}

QByteArray iconFile(const std::vector<IconImage>& images) {
    QByteArray file(6 + 16 * static_cast<int>(images.size()), '\0');
    put16(file, 2, 1);
    put16(file, 4, static_cast<std::uint32_t>(images.size()));
    for (std::size_t i = 0; i < images.size(); ++i) {
        const QByteArray image = iconBitmap(images[i]);
        const int entry = 6 + 16 * static_cast<int>(i);
        file[entry] = static_cast<char>(images[i].side % 256);
        file[entry + 1] = static_cast<char>(images[i].side % 256);
        put16(file, entry + 4, 1);
        put16(file, entry + 6, static_cast<std::uint32_t>(images[i].bitCount));
        put32(file, entry + 8, static_cast<std::uint32_t>(image.size()));
        put32(file, entry + 12, static_cast<std::uint32_t>(file.size()));
        file += image;
    }
    return file;
}

QRgb trueColor(int x, int y, int side) {
    return qRgb(x * 255 / side, y * 255 / side, (x * y * 13) % 256);
}

// Red levels only: an 8-bit image's palette index.
QRgb indexColor(int x, int y, int) {
    return qRgb((x * 7 + y * 11) % 256, 0, 0);
}

bool ring(int x, int y) {
    return (x - 8) * (x - 8) + (y - 8) * (y - 8) > 30;
}

bool corner(int x, int y) {
    return x + y < 6;
}

TEST(WindowAndCommandLine, AgreeByteForByteOnIconsWithMasks) {
    const TemporaryFiles files;
    const struct {
        const char* name;
        std::vector<IconImage> images;
        QStringList options; // the command line's choice of the image the window takes
    } cases[] = {
        {"ring24.ico", {{16, 24, trueColor, ring}}, {}},
        {"ring8.ico", {{16, 8, indexColor, ring}}, {}},
        {"corner24.ico", {{32, 24, trueColor, corner}}, {}},
        // The window takes the image nearest 32 x 32, the command line the largest unless told.
        {"sizes.ico",
         {{16, 24, trueColor, corner}, {32, 8, indexColor, ring}, {48, 24, trueColor, ring}},
         {"--icon-size", "32"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = files.write(c.name, iconFile(c.images));
        const DecodedPicture loaded = platform::loadPictureFile(path);
        ASSERT_EQ(loaded.format, PictureFormat::Icon);
        // The mask's pixels are holes in the window's picture as in the command line's.
        int holes = 0;
        for (int y = 0; y < loaded.image.height(); ++y) {
            for (int x = 0; x < loaded.image.width(); ++x) {
                holes += qAlpha(loaded.image.pixel(x, y)) == 0 ? 1 : 0;
            }
        }
        EXPECT_GT(holes, 0);
        const Converted command =
            commandLine(c.options + QStringList{"--background", "none", path});
        ASSERT_EQ(command.exitCode, 0) << command.errors;
        EXPECT_EQ(command.output, windowTable(loaded, noBackground));
    }
}

} // namespace
} // namespace pictures::testing
