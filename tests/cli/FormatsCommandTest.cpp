// SPDX-License-Identifier: GPL-2.0-or-later

// quadrino-convert on the formats the window does not load: Netpbm, WebP, TIFF, icons and
// metafiles. Each picture is written here (or by a Debian tool here) and the cells compared with
// the pixels it holds; damaged files give one line and exit status 1.

#include "cli/PictureJob.h"
#include "conversion/Conversions.h"
#include "pictures/ColorValueOf.h"
#include "pictures/metafile/ContainedRendering.h"
#include "platform/PictureFile.h"
#include "tests/cli/CommandRunner.h"
#include "tests/support/MetafileWriter.h"

#include <string>
#include <vector>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace cli::testing {
namespace {

using quadrino::ColorValue;
using quadrino::MemoryPicture;

// The table --background none gives for these pixels: fully transparent ones are holes.
std::string tableWithHoles(const QImage& image) {
    MemoryPicture picture(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            picture.setPixel(
                x, y, qAlpha(pixel) == 0 ? quadrino::noBackground : pictures::colorValueOf(pixel));
        }
    }
    quadrino::OutputBuffer buffer;
    quadrino::convert(picture,
                      {.mode = quadrino::Mode::Table, .background = quadrino::Background::none()},
                      buffer);
    return std::string(buffer.savedText());
}

// Colours, grey levels and holes in a small grid: no two neighbours alike, so every pixel is a
// cell of its own and a pixel out of place shows. One column is partly transparent (alpha
// partial), which keeps its colour.
QImage colorfulImage(bool holes, int partial = 90) {
    QImage image(7, 4, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = holes && (x + y) % 4 == 0 ? 0 : holes && x == 3 ? partial : 255;
            image.setPixel(x, y, qRgba(x * 40, y * 80 + 7, (x * y * 37) % 256, alpha));
        }
    }
    return image;
}

QImage grayImage(bool holes, bool blackAndWhite) {
    QImage image = colorfulImage(holes);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int level = blackAndWhite ? ((x + 2 * y) % 3 == 0 ? 255 : 0) : qGreen(pixel);
            image.setPixel(x, y, qRgba(level, level, level, qAlpha(pixel)));
        }
    }
    return image;
}

// Netpbm files written from an image's 8-bit samples at maxval 255 (PBM: black is 1).
enum class Netpbm { PlainBits, PlainGray, PlainColor, RawBits, RawGray, RawColor, Pam };

QByteArray netpbmOf(const QImage& image, Netpbm kind, const char* tupleType = "") {
    const int width = image.width();
    const int height = image.height();
    const bool bits = kind == Netpbm::PlainBits || kind == Netpbm::RawBits;
    const bool plain =
        kind == Netpbm::PlainBits || kind == Netpbm::PlainGray || kind == Netpbm::PlainColor;
    const bool color = kind == Netpbm::PlainColor || kind == Netpbm::RawColor;
    const std::string type = tupleType;
    const bool alpha = type.ends_with("_ALPHA");
    const bool pamColor = type.starts_with("RGB");
    QByteArray file;
    switch (kind) {
    case Netpbm::Pam:
        file = QByteArray("P7\n# written by the test\nWIDTH ") + QByteArray::number(width) +
               "\nHEIGHT " + QByteArray::number(height) + "\nDEPTH " +
               QByteArray::number((pamColor ? 3 : 1) + (alpha ? 1 : 0)) + "\nMAXVAL " +
               (type.starts_with("BLACKANDWHITE") ? "1" : "255") + "\nTUPLTYPE " + tupleType +
               "\nENDHDR\n";
        break;
    default: {
        const char magic = "1234567"[static_cast<int>(kind)];
        file = QByteArray("P") + magic + "\n# a comment\n" + QByteArray::number(width) + " " +
               QByteArray::number(height) + "\n" + (bits ? "" : "255\n");
    }
    }
    for (int y = 0; y < height; ++y) {
        unsigned char packed = 0;
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = image.pixel(x, y);
            std::vector<int> samples;
            if (bits) {
                samples = {qRed(pixel) == 0 ? 1 : 0};
            } else if (kind == Netpbm::Pam && type.starts_with("BLACKANDWHITE")) {
                samples = {qRed(pixel) == 0 ? 0 : 1};
            } else if (color || pamColor) {
                samples = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
            } else {
                samples = {qRed(pixel)};
            }
            if (alpha) {
                samples.push_back(type.starts_with("BLACKANDWHITE") ? (qAlpha(pixel) != 0)
                                                                    : qAlpha(pixel));
            }
            for (const int sample : samples) {
                if (plain) {
                    file += QByteArray::number(sample) + (bits ? "" : " ");
                } else if (kind == Netpbm::RawBits) {
                    packed = static_cast<unsigned char>(packed | sample << (7 - x % 8));
                    if (x % 8 == 7 || x == width - 1) {
                        file += static_cast<char>(packed);
                        packed = 0;
                    }
                } else {
                    file += static_cast<char>(sample);
                }
            }
        }
        if (plain) {
            file += '\n';
        }
    }
    return file;
}

class FormatsCommand : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    void write(const QString& name, const QByteArray& contents) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    CommandResult run(const QStringList& arguments, const QByteArray& input = {}) const {
        return runConvert(arguments, m_dir.path(), input);
    }

    // Standard output of the converter with --background none; the test fails on an error.
    std::string converted(const QString& name, const QStringList& options = {}) const {
        const CommandResult result =
            run(QStringList{"--background", "none"} + options + QStringList{name});
        EXPECT_EQ(result.exitCode, 0)
            << name.toStdString() << ": " << result.standardError.toStdString();
        return result.standardOutput.toStdString();
    }

    // A Debian tool's standard output for a file of ours, in the test's folder.
    QByteArray tool(const QString& command, const QStringList& arguments) const {
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.start(command, arguments);
        EXPECT_TRUE(process.waitForStarted()) << command.toStdString() << " is missing";
        process.waitForFinished(60000);
        EXPECT_EQ(process.exitCode(), 0)
            << command.toStdString() << ": " << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput();
    }

    QTemporaryDir m_dir;
};

// ---- Netpbm ------------------------------------------------------------------------------------

struct NetpbmCase {
    const char* name;
    Netpbm kind;
    const char* tupleType;
    QImage image;
};

TEST_F(FormatsCommand, NetpbmFilesOfEveryKindGiveTheirPixels) {
    const NetpbmCase cases[] = {
        {"plain.pbm", Netpbm::PlainBits, "", grayImage(false, true)},
        {"plain.pgm", Netpbm::PlainGray, "", grayImage(false, false)},
        {"plain.ppm", Netpbm::PlainColor, "", colorfulImage(false)},
        {"raw.pbm", Netpbm::RawBits, "", grayImage(false, true)},
        {"raw.pgm", Netpbm::RawGray, "", grayImage(false, false)},
        {"raw.ppm", Netpbm::RawColor, "", colorfulImage(false)},
        {"rgb.pam", Netpbm::Pam, "RGB", colorfulImage(false)},
        {"rgba.pam", Netpbm::Pam, "RGB_ALPHA", colorfulImage(true)},
        {"gray.pam", Netpbm::Pam, "GRAYSCALE", grayImage(false, false)},
        {"graya.pam", Netpbm::Pam, "GRAYSCALE_ALPHA", grayImage(true, false)},
        {"bw.pam", Netpbm::Pam, "BLACKANDWHITE", grayImage(false, true)},
        {"bwa.pam", Netpbm::Pam, "BLACKANDWHITE_ALPHA", grayImage(true, true)},
    };
    for (const NetpbmCase& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.name, netpbmOf(c.image, c.kind, c.tupleType));
        // Pixels with alpha 1 to 254 keep their colour, as in PNG; only alpha 0 is a hole.
        EXPECT_EQ(converted(c.name), tableWithHoles(c.image));
    }
    // Netpbm's own reading of the PAM with alpha agrees with ours.
    write("rgba.png", tool("pamtopng", {"rgba.pam"}));
    EXPECT_EQ(converted("rgba.png"), converted("rgba.pam"));
}

TEST_F(FormatsCommand, NetpbmSamplesScaleAsNetpbmsOwnToolsScaleThem) {
    // Maxvals other than 255, plain and raw, 8 and 16 bits: pamdepth's 8-bit copy of each
    // converts to the same cells. 501 of 1000 and 0x8000 of 0xFFFF both round up to 128.
    QByteArray plain = "P3\n4 1\n1000\n501 0 1000  1 2 3  998 999 500  250 750 333\n";
    QByteArray wide("P6\n3 1\n65535\n");
    for (const int sample : {0x8000, 0x7FFF, 0xFFFF, 0x0080, 0x0081, 0x1234, 0, 1, 0xFFFE}) {
        wide += static_cast<char>(sample >> 8);
        wide += static_cast<char>(sample & 0xFF);
    }
    QByteArray gray("P5\n2 1\n300\n");
    gray += QByteArray("\x00\x97\x01\x2C", 4); // 151 and 300
    QByteArray alpha("P7\nWIDTH 3\nHEIGHT 1\nDEPTH 2\nMAXVAL 65535\nTUPLTYPE GRAYSCALE_ALPHA\n"
                     "ENDHDR\n");
    // Alpha 1 of 65535 rounds to 0 of 255 but is no hole; alpha 0 is one.
    alpha += QByteArray("\x80\x00\x00\x01"
                        "\x40\x00\x00\x00"
                        "\xFF\xFF\xFF\xFF",
                        12);
    for (const auto& [name, contents] :
         {std::pair{"plain.ppm", plain}, {"wide.ppm", wide}, {"gray.pgm", gray}}) {
        SCOPED_TRACE(name);
        write(name, contents);
        write("depth-255.pnm", tool("pamdepth", {"255", name}));
        EXPECT_EQ(converted(name), converted("depth-255.pnm"));
    }
    EXPECT_EQ(converted("wide.ppm"),
              "<table width=3 height=1 border=0 cellspacing=0 cellpadding=0>\r\n"
              "<tr height=\"1\"><td width=1 bgcolor=\"#807FFF\"></td>"
              "<td width=1 bgcolor=\"#000112\"></td><td width=1 bgcolor=\"#0000FF\"></td></tr>\r\n"
              "</table>\r\n");
    write("alpha.pam", alpha);
    EXPECT_EQ(converted("alpha.pam"),
              "<table width=3 height=1 border=0 cellspacing=0 cellpadding=0>\r\n"
              "<tr height=\"1\"><td width=1 bgcolor=\"#808080\"></td><td width=1></td>"
              "<td width=1 bgcolor=\"#FFFFFF\"></td></tr>\r\n"
              "</table>\r\n");
}

TEST_F(FormatsCommand, NetpbmStreamsGiveTheirFirstImageAndWorkInAPipeline) {
    const QImage first = colorfulImage(false);
    const QByteArray stream =
        netpbmOf(first, Netpbm::RawColor) + netpbmOf(grayImage(false, false), Netpbm::RawGray);
    write("stream.ppm", stream);
    EXPECT_EQ(converted("stream.ppm"), tableWithHoles(first));

    // Made by Netpbm from a PNG and fed on standard input, as in "pngtopam x.png | ...".
    ASSERT_TRUE(first.save(path("first.png")));
    const CommandResult piped = run({"--background", "none", "-"}, tool("pngtopam", {"first.png"}));
    ASSERT_EQ(piped.exitCode, 0) << piped.standardError.toStdString();
    EXPECT_EQ(piped.standardOutput.toStdString(), tableWithHoles(first));
}

// ---- WebP and TIFF through Qt's plugins ------------------------------------------------------

// Qt's TIFF writer stores premultiplied colours, which moves a partly transparent pixel's colour
// by one on the way back; opaque pixels and holes are exact.
TEST_F(FormatsCommand, WebpAndTiffKeepTheirPixelsAndHoles) {
    for (const bool holes : {false, true}) {
        const QImage image = colorfulImage(holes, 255);
        for (const char* format : {"webp", "tiff"}) {
            const QString name = QStringLiteral("picture-%1.%2").arg(holes).arg(format);
            SCOPED_TRACE(name.toStdString());
            QImageWriter writer(path(name), format);
            writer.setQuality(100); // lossless WebP
            ASSERT_TRUE(writer.write(holes ? image : image.convertToFormat(QImage::Format_RGB32)))
                << writer.errorString().toStdString();
            EXPECT_EQ(converted(name), tableWithHoles(image));
        }
    }
    // A second page of a TIFF is left out: only the first is converted. ImageMagick joins two.
    ASSERT_TRUE(colorfulImage(false).save(path("one.png")));
    ASSERT_TRUE(grayImage(false, true).save(path("two.png")));
    tool("convert", {"one.png", "two.png", "pages.tiff"});
    EXPECT_EQ(converted("pages.tiff"), tableWithHoles(colorfulImage(false)));
}

// ---- icons ----------------------------------------------------------------------------------

// A BMP image as an icon stores it: the info header with twice the height, the colour pixels
// bottom-up, then the 1-bit AND mask (1 = transparent), rows padded to four bytes.
QByteArray iconBitmap(const QImage& image, int bitsPerPixel) {
    const int width = image.width();
    const int height = image.height();
    QByteArray bytes(40, '\0');
    const auto put = [&bytes](int at, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes[at + i] = static_cast<char>(value >> (8 * i));
        }
    };
    put(0, 40, 4);
    put(4, static_cast<std::uint32_t>(width), 4);
    put(8, static_cast<std::uint32_t>(height * 2), 4);
    put(12, 1, 2);
    put(14, static_cast<std::uint32_t>(bitsPerPixel), 2);
    const int colorStride = (width * bitsPerPixel / 8 + 3) / 4 * 4;
    for (int y = height - 1; y >= 0; --y) {
        QByteArray row;
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = image.pixel(x, y);
            row += static_cast<char>(qBlue(pixel));
            row += static_cast<char>(qGreen(pixel));
            row += static_cast<char>(qRed(pixel));
            if (bitsPerPixel == 32) {
                row += static_cast<char>(qAlpha(pixel));
            }
        }
        bytes += row.leftJustified(colorStride, '\0');
    }
    const int maskStride = ((width + 7) / 8 + 3) / 4 * 4;
    for (int y = height - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < width; ++x) {
            if (qAlpha(image.pixel(x, y)) == 0) {
                row[x / 8] = static_cast<char>(row[x / 8] | 0x80 >> (x % 8));
            }
        }
        bytes += row;
    }
    return bytes;
}

struct IconImage {
    int width;
    int height;
    int bitsPerPixel;
    QByteArray data;
};

QByteArray iconOf(const std::vector<IconImage>& images) {
    QByteArray file("\0\0\1\0", 4);
    file += static_cast<char>(images.size());
    file += '\0';
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const IconImage& image : images) {
        QByteArray entry(16, '\0');
        entry[0] = static_cast<char>(image.width % 256);
        entry[1] = static_cast<char>(image.height % 256);
        entry[4] = 1;
        entry[6] = static_cast<char>(image.bitsPerPixel);
        const auto size = static_cast<std::uint32_t>(image.data.size());
        for (int i = 0; i < 4; ++i) {
            entry[8 + i] = static_cast<char>(size >> (8 * i));
            entry[12 + i] = static_cast<char>(offset >> (8 * i));
        }
        file += entry;
        offset += size;
    }
    for (const IconImage& image : images) {
        file += image.data;
    }
    return file;
}

QByteArray pngOf(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

TEST_F(FormatsCommand, IconsGiveTheLargestImageOrTheChosenSizeWithTheirHoles) {
    // Holes from the AND mask of a 24-bit image, from the alpha of a 32-bit one and of a PNG.
    const QImage masked = colorfulImage(true).copy(0, 0, 4, 4);
    // Qt's ICO reader goes through premultiplied colours, which moves a partly transparent
    // pixel's colour by one: this image has none.
    const QImage deep = colorfulImage(true, 255).copy(3, 0, 4, 4);
    const QImage large = colorfulImage(true).copy(0, 0, 6, 4);
    write("icons.ico", iconOf({{4, 4, 24, iconBitmap(masked, 24)},
                               {4, 4, 32, iconBitmap(deep, 32)},
                               {2, 2, 32, pngOf(large.copy(0, 0, 2, 2))},
                               {6, 4, 32, pngOf(large)}}));
    // The most pixels win; of the two 4 x 4 images the deeper one.
    EXPECT_EQ(converted("icons.ico"), tableWithHoles(large));
    EXPECT_EQ(converted("icons.ico", {"--icon-size", "4"}), tableWithHoles(deep));
    EXPECT_EQ(converted("icons.ico", {"--icon-size=2"}), tableWithHoles(large.copy(0, 0, 2, 2)));
    write("masked.ico", iconOf({{4, 4, 24, iconBitmap(masked, 24)}}));
    // The mask alone makes the holes (a 24-bit image stores no alpha).
    EXPECT_EQ(converted("masked.ico"), tableWithHoles(masked));
    // Other pictures ignore the option.
    write("plain.pgm", netpbmOf(grayImage(false, false), Netpbm::RawGray));
    EXPECT_EQ(converted("plain.pgm", {"--icon-size", "16"}),
              tableWithHoles(grayImage(false, false)));

    // A size the icon lacks fails that picture alone, naming the sizes it has.
    for (const auto& [name, sizes] :
         {std::pair{"icons.ico", "4 x 4, 2 x 2, 6 x 4"}, std::pair{"masked.ico", "4 x 4"}}) {
        const CommandResult missing = run({"--icon-size", "16", name});
        EXPECT_EQ(missing.exitCode, 1);
        EXPECT_EQ(missing.standardError.toStdString(), std::string("quadrino-convert: ") + name +
                                                           ": Icon has no 16 x 16 image (it has " +
                                                           sizes + ")\n");
        EXPECT_TRUE(missing.standardOutput.isEmpty());
    }
}

// ---- metafiles --------------------------------------------------------------------------------

TEST_F(FormatsCommand, MetafilesAreDrawnAsInTheWindowWithHolesWhereNothingIsDrawn) {
    pictures::setMetafileRendererPath(QStringLiteral(QUADRINO_METAFILE_RENDERER));
    pictures::testing::MetafileShapes shapes;
    write("shapes.emf", pictures::testing::writeEnhancedMetafile(shapes));
    write("shapes.wmf", pictures::testing::writePlaceableMetafile(shapes));
    for (const QString name : {"shapes.emf", "shapes.wmf"}) {
        SCOPED_TRACE(name.toStdString());
        // The window's picture of the same file: its size, its pixels, its transparency.
        const QImage window = platform::loadPictureFile(path(name)).image;
        ASSERT_EQ(window.size(), shapes.size);
        EXPECT_EQ(qAlpha(window.pixel(0, 0)), 0);
        EXPECT_EQ(window.pixel(25, 25), shapes.rectangleColor);
        EXPECT_EQ(window.pixel(70, 25), shapes.ellipseColor);
        const std::string cells = converted(name);
        EXPECT_EQ(cells, tableWithHoles(window));
        // A hole is a cell without bgcolor, the rectangle's cells red.
        EXPECT_NE(cells.find("<tr height=\"1\"><td width=1></td>"), std::string::npos);
        EXPECT_NE(cells.find("bgcolor=\"#FF0000\""), std::string::npos);
    }
}

// ---- damaged files --------------------------------------------------------------------------

struct DamagedCase {
    const char* name;
    QByteArray contents;
    std::string message; // after "quadrino-convert: NAME: "
};

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

TEST_F(FormatsCommand, DamagedFilesGiveOneLineAndStatusOne) {
    const QImage image = colorfulImage(true);
    const QByteArray ppm = netpbmOf(image, Netpbm::RawColor);
    const QByteArray webp = encoded(image, "webp");
    const QByteArray tiff = encoded(image, "tiff");
    const DamagedCase cases[] = {
        {"cut.ppm", ppm.left(ppm.size() - 1), "PPM image is not valid (truncated)"},
        {"header.pgm", "P5\n7 x\n255\n", "PGM image is not valid (bad header)"},
        {"above.pgm", "P2 2 1 100 7 101\n", "PGM image is not valid (sample above maxval)"},
        {"maxval.pgm", "P2 1 1 70000 7\n", "PGM image is not valid (maxval out of range)"},
        {"letters.pbm", "P1 2 1 0 x\n", "PBM image is not valid (bad sample)"},
        {"empty.pbm", "P4 0 5\n", "PBM image is not valid (no pixels)"},
        {"huge.pgm", "P5 20000 1 255\n",
         "Picture too large (20000 x 1 pixels; at most 16384 x 16384)"},
        {"noend.pam", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\n",
         "PAM image is not valid (truncated)"},
        {"nodepth.pam", "P7\nWIDTH 1\nHEIGHT 1\nMAXVAL 255\nENDHDR\nabc",
         "PAM image is not valid (header lacks WIDTH, HEIGHT, DEPTH or MAXVAL)"},
        {"cmyk.pam", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\nabcd",
         "PAM image is not valid (unsupported TUPLTYPE)"},
        {"depth.pam", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\nabcd",
         "PAM image is not valid (DEPTH does not fit TUPLTYPE)"},
        {"cut.webp", webp.left(webp.size() / 2),
         "WebP image is not valid (Unable to read image data)"},
        {"cut.tiff", tiff.left(tiff.size() / 2), "TIFF image is not valid"},
        {"huge.tiff", encoded(QImage(16385, 1, QImage::Format_RGB32), "tiff"),
         "Picture too large (16385 x 1 pixels; at most 16384 x 16384)"},
        {"cut.ico", iconOf({{4, 4, 32, iconBitmap(image.copy(0, 0, 4, 4), 32)}}).left(40),
         "Icon image is not valid (damaged image)"},
        {"huge.ico", iconOf({{0, 0, 32, pngOf(QImage(20000, 1, QImage::Format_RGB32))}}),
         "Picture too large (20000 x 1 pixels; at most 16384 x 16384)"},
        {"directory.ico", QByteArray("\0\0\1\0\2\0", 6) + QByteArray(16, '\0'),
         "Icon image is not valid (truncated)"},
        {"drawing.wmf", QByteArray("\xD7\xCD\xC6\x9A", 4) + QByteArray(40, '\0'),
         "Metafile is not valid"},
        {"headerless.wmf", QByteArray("\1\0\x09\0\0\x03", 6) + QByteArray(12, '\0'),
         "Metafile is not valid (no placeable header)"},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.name, c.contents);
        const CommandResult result = run({c.name});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.standardError.toStdString(),
                  "quadrino-convert: " + std::string(c.name) + ": " + c.message + "\n");
        EXPECT_TRUE(result.standardOutput.isEmpty());
    }
}

} // namespace
} // namespace cli::testing
