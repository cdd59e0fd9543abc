// SPDX-License-Identifier: GPL-2.0-or-later

// End-to-end tests: the built quadrino-convert run as a separate process on real files.

#include "cli/PictureJob.h"
#include "conversion/ColorDifference.h"
#include "conversion/Conversions.h"
#include "pictures/ColorValueOf.h"
#include "pictures/PictureContents.h"
#include "platform/PictureFile.h"
#include "tests/cli/CommandRunner.h"
#include "tests/conversion/CompactMarkupGrid.h"
#include "tests/support/BmpWriter.h"
#include "tests/support/GifWriter.h"
#include "tests/support/RleWriter.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli::testing {
namespace {

using quadrino::ColorValue;
using quadrino::MemoryPicture;
using quadrino::OutputBuffer;

// Colour values hold red in the low byte and blue in bits 16 to 23, so HTML's RRGGBB is written
// back to front: #336699 becomes 0x996633, while white reads the same either way.
constexpr ColorValue white = 0xFFFFFF;
// HTML's #336699, which the picture below contains.
constexpr ColorValue steelBlue = 0x996633;
constexpr const char* usageHint = " (see 'quadrino-convert --help')\n";

// A small photograph-like picture: a gradient with noise, a flat white band and a band of
// #336699, so cells of every kind occur (runs, single pixels, background, a chosen colour).
QImage photoLikeImage() {
    // The tests below count on this size: a 24-bit bitmap row of 41 x 3 = 123 bytes needs one byte
    // of padding, and 23 rows give 25 lines of table markup.
    QImage image(41, 23, QImage::Format_RGB32);
    // The fixed seed makes repeated calls return identical pixels, which tests rely on when they
    // compare the file saved in SetUp with a fresh photoLikeImage().
    unsigned noise = 12345;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Unsigned arithmetic wraps modulo 2^32, so the sequence is well defined. The colour
            // takes bits 16 and 17, because the low bits of such a generator repeat after a few
            // steps; they give a blue of 0, 60, 120 or 180.
            noise = noise * 1103515245u + 12345u;
            QRgb color = qRgb(x * 6, y * 11, (noise >> 16) % 4 * 60);
            // Rows 3, 10 and 17 are white across the whole width. This test comes first, so row 17
            // cuts through the #336699 block, which covers columns 30 to 40 of rows 11 to 22;
            // (35,20) and (35,22) lie in it and serve as background pixels.
            if (y % 7 == 3) {
                color = qRgb(255, 255, 255);
            } else if (x >= 30 && y > 10) {
                color = qRgb(0x33, 0x66, 0x99);
            }
            image.setPixel(x, y, color);
        }
    }
    return image;
}

// Alpha is dropped here, so a transparent pixel arrives as the colour it stores; wholePictureTable
// puts the background's value over such pixels afterwards.
MemoryPicture pictureOf(const QImage& image) {
    MemoryPicture picture(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            picture.setPixel(x, y, pictures::colorValueOf(image.pixel(x, y)));
        }
    }
    return picture;
}

using quadrino::Mode;

// What the window saves for the same file: loaded by the window's loader, read pixel by pixel, and
// converted into its output buffer.
std::string windowOutput(const QString& bitmap, Mode mode, ColorValue background, bool vertical,
                         bool horizontal, int classNumber = 0) {
    // The loader picks its decoder by suffix and refuses PNG, so those pictures get their expected
    // text from tableOf or wholePictureTable. horizontal reaches the conversion in table mode
    // alone, so a style sheet case may set it without changing the expected text.
    const MemoryPicture picture = pictureOf(platform::loadPictureFile(bitmap).image);
    OutputBuffer buffer;
    quadrino::convert(picture,
                      {.mode = mode,
                       .background = quadrino::Background::color(background),
                       .percentRowHeights = vertical,
                       .percentColumnWidths = horizontal && mode == Mode::Table,
                       .classNumber = [classNumber] { return classNumber; }},
                      buffer);
    return std::string(buffer.savedText());
}

std::string tableOf(const MemoryPicture& picture, ColorValue background) {
    OutputBuffer buffer;
    quadrino::convert(
        picture,
        {.mode = quadrino::Mode::Table, .background = quadrino::Background::color(background)},
        buffer);
    return std::string(buffer.savedText());
}

// The options the man page sets in bold, such as "\fB\-\-output\-dir\fR" or a line
// ".B \-\-size", as typed.
std::vector<std::string> manPageOptions(const std::string& manPage) {
    // Options are collected in two passes, first the bold ones in running text and then those
    // alone on a line, and an option mentioned twice is listed twice.
    std::vector<std::string> names;
    for (auto at = manPage.find("\\fB\\-"); at != std::string::npos;
         at = manPage.find("\\fB\\-", at + 1)) {
        const auto end = manPage.find("\\fR", at);
        std::string name;
        // The text starts behind the three characters of the font change, and dropping the
        // backslashes turns \-\-output\-dir into --output-dir.
        for (auto i = at + 3; i < end; ++i) {
            if (manPage[i] != '\\') {
                name += manPage[i];
            }
        }
        names.push_back(name);
    }
    // Options alone on a ".B" line.
    for (auto at = manPage.find("\n.B \\-"); at != std::string::npos;
         at = manPage.find("\n.B \\-", at + 1)) {
        std::string name;
        // The match begins at the line break, so four characters, the break and ".B ", are
        // skipped; \-\-size then becomes --size.
        for (auto i = at + 4; i < manPage.size() && manPage[i] != '\n'; ++i) {
            if (manPage[i] != '\\') {
                name += manPage[i];
            }
        }
        names.push_back(name);
    }
    return names;
}

// A file that cannot be opened gives a marker text instead of a failure, so a comparison with
// expected contents fails and shows why. No text mode is set, so carriage returns survive for the
// byte comparisons.
std::string readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return "<missing>";
    }
    return file.readAll().toStdString();
}

// Gives each test a fresh temporary folder holding photo.bmp and runs the command with that folder
// as its working directory. Arguments can therefore be plain file names, and the error messages
// and folder listings the tests compare contain no path that changes from run to run.
class ConvertCommand : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // Qt writes this bitmap with 24 bits per pixel and the bottom row first, which the
        // top-down test depends on when it reorders the rows.
        ASSERT_TRUE(photoLikeImage().save(path("photo.bmp"), "BMP"));
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Replaces what the file held before. A failed assertion ends this helper and marks the test
    // as failed, but the test itself goes on.
    void write(const QString& name, const QByteArray& contents) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    CommandResult run(const QStringList& arguments, const QByteArray& input = {},
                      const std::function<void()>& childSetup = {}) const {
        return runConvert(arguments, m_dir.path(), input, childSetup);
    }

    QTemporaryDir m_dir;
};

// ---- byte-for-byte equality with the window -------------------------------------------------

struct WindowCase {
    // Becomes the end of the test's name, so it must be unique within the suite and made of
    // letters, digits or underscores.
    const char* name;
    QStringList arguments;
    Mode mode;
    // The colour value the arguments should lead to; for --background-at it is the value of the
    // pixel named, not the position.
    ColorValue background;
    bool vertical;
    bool horizontal;
};

// GoogleTest finds this by argument-dependent lookup when it describes a parameter; without it the
// report would show the bytes of the struct.
void PrintTo(const WindowCase& c, std::ostream* out) {
    *out << c.name;
}

class MatchesTheWindow : public ConvertCommand, public ::testing::WithParamInterface<WindowCase> {};

// Compares two paths to the same markup: the command line parsed by the program, and the
// equivalent settings handed straight to the conversion. Standard output and error must stay
// empty, since -o names a file and nothing went wrong.
TEST_P(MatchesTheWindow, ByteForByte) {
    const WindowCase& c = GetParam();
    const CommandResult result = run(c.arguments + QStringList{"photo.bmp", "-o", "out.html"});
    ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    EXPECT_TRUE(result.standardError.isEmpty());
    EXPECT_TRUE(result.standardOutput.isEmpty());
    const std::string written = readFile(path("out.html"));
    int classNumber = 0;
    // A style sheet's class names carry a number that the conversion asks a callback for. It is
    // read back from the written file and passed on to windowOutput, as the two texts could
    // otherwise differ in that number alone. stoi stops at the first character that is no digit,
    // so the six characters may run past the number.
    if (c.mode == Mode::StyleSheet) {
        const auto at = written.find(".z");
        ASSERT_NE(at, std::string::npos);
        classNumber = std::stoi(written.substr(at + 2, 6));
    }
    EXPECT_EQ(written, windowOutput(path("photo.bmp"), c.mode, c.background, c.vertical,
                                    c.horizontal, classNumber));
}

// The lambda at the end names the instances, as in Options/MatchesTheWindow.ByteForByte/Vertical.
// BackgroundAt expects #336699 because (35,20) lies in that block of photo.bmp. The case with css
// and --horizontal expects percent column widths to have no effect, as windowOutput leaves them
// out there.
INSTANTIATE_TEST_SUITE_P(
    Options, MatchesTheWindow,
    ::testing::Values(
        WindowCase{"Defaults", {}, Mode::Table, white, false, false},
        WindowCase{"ModeTable", {"--mode", "table"}, Mode::Table, white, false, false},
        WindowCase{"Vertical", {"--vertical"}, Mode::Table, white, true, false},
        WindowCase{"Horizontal", {"--horizontal"}, Mode::Table, white, false, true},
        WindowCase{"BothAndBackground",
                   {"--vertical", "--horizontal", "--background", "336699"},
                   Mode::Table,
                   steelBlue,
                   true,
                   true},
        WindowCase{
            "BackgroundWithHash", {"--background=#336699"}, Mode::Table, steelBlue, false, false},
        WindowCase{"BackgroundLowerCase",
                   {"--background", "#336699"},
                   Mode::Table,
                   steelBlue,
                   false,
                   false},
        WindowCase{
            "BackgroundAt", {"--background-at", "35,20"}, Mode::Table, steelBlue, false, false},
        WindowCase{"StyleSheet", {"--mode", "style-sheet"}, Mode::StyleSheet, white, false, false},
        WindowCase{"CssAsTheStyleSheet", {"--mode", "css"}, Mode::StyleSheet, white, false, false},
        WindowCase{"CssVerticalBackground",
                   {"--mode=css", "--vertical", "--horizontal", "--background", "336699"},
                   Mode::StyleSheet,
                   steelBlue,
                   true,
                   true},
        WindowCase{"Frame", {"--mode", "frame"}, Mode::Frame, white, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConvertCommand, StandardInputAndOutputCarryTheSameBytes) {
    const std::string expected = windowOutput(path("photo.bmp"), Mode::Table, white, true, false);
    const CommandResult toStdout = run({"--vertical", "photo.bmp"});
    ASSERT_EQ(toStdout.exitCode, 0) << toStdout.standardError.toStdString();
    EXPECT_EQ(toStdout.standardOutput.toStdString(), expected);

    QFile picture(path("photo.bmp"));
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    // A dash stands for standard input as the picture and, after -o, for standard output. The
    // piped bytes come without a file name, so the format must be told from the contents.
    const CommandResult piped = run({"--vertical", "-", "-o", "-"}, picture.readAll());
    ASSERT_EQ(piped.exitCode, 0) << piped.standardError.toStdString();
    EXPECT_EQ(piped.standardOutput.toStdString(), expected);
}

TEST_F(ConvertCommand, SizeCountsCharactersWithoutLineEndsAndWritesNoMarkup) {
    OutputBuffer buffer;
    // The expected number comes from the conversion itself: the buffer's size() leaves out line
    // ends, while savedText() contains them, so the two must not be exchanged here.
    quadrino::convert(pictureOf(photoLikeImage()),
                      {.mode = quadrino::Mode::Table,
                       .background = quadrino::Background::color(white),
                       .percentColumnWidths = true},
                      buffer);
    const CommandResult one = run({"--size", "--horizontal", "photo.bmp"});
    ASSERT_EQ(one.exitCode, 0) << one.standardError.toStdString();
    EXPECT_EQ(one.standardOutput.toStdString(), std::to_string(buffer.size()) + "\n");

    ASSERT_TRUE(QImage(5, 3, QImage::Format_RGB32).save(path("small.png"), "PNG"));
    // With more than one picture a line carries the file's name behind the number, in the order
    // given; a single picture gets the number alone.
    const CommandResult several = run({"--size", "--mode", "frame", "photo.bmp", "small.png"});
    ASSERT_EQ(several.exitCode, 0) << several.standardError.toStdString();
    EXPECT_EQ(several.standardOutput.toStdString(),
              "89 photo.bmp\n"   // "<table width=41 height=23 ...><tr><td>" + closing line
              "87 small.png\n"); // two digits fewer
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 2);
}

// ---- other picture formats and transparency ---------------------------------------------------

TEST_F(ConvertCommand, PngTransparentPixelsNeverGetBgcolor) {
    QImage image(3, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    image.setPixel(1, 0, qRgba(0, 255, 0, 0)); // a hole that still stores green
    image.setPixel(2, 0, qRgba(255, 255, 255, 255));
    image.setPixel(0, 1, qRgba(255, 255, 255, 0)); // a hole that stores white
    image.setPixel(1, 1, qRgba(0, 0, 0, 0));
    image.setPixel(2, 1, qRgba(0, 0, 255, 128)); // half transparent: its plain colour
    ASSERT_TRUE(image.save(path("logo.png"), "PNG"));

    // The holes at (0,1) and (1,1) store white and black, yet they come out as one cell with
    // colspan=2: stored colours of fully transparent pixels must not split a run. Alpha 128 is not
    // a hole, so that pixel keeps #0000FF. With no background, opaque white gets its bgcolor as
    // well.
    const CommandResult none = run({"--background", "none", "logo.png"});
    ASSERT_EQ(none.exitCode, 0) << none.standardError.toStdString();
    EXPECT_EQ(none.standardOutput.toStdString(),
              "<table width=3 height=2 border=0 cellspacing=0 cellpadding=0>\r\n"
              "<tr height=\"1\"><td width=1 bgcolor=\"#FF0000\"></td><td width=1></td>"
              "<td width=1 bgcolor=\"#FFFFFF\"></td></tr>\r\n"
              "<tr height=\"1\"><td colspan=2></td><td bgcolor=\"#0000FF\"></td></tr>\r\n"
              "</table>\r\n");

    // With green as the background the holes still show the page (the one storing green no
    // differently from the others), and the white cell keeps its colour.
    const CommandResult green = run({"--background", "00FF00", "logo.png"});
    ASSERT_EQ(green.exitCode, 0);
    EXPECT_EQ(green.standardOutput.toStdString(),
              "<table width=3 height=2 border=0 cellspacing=0 cellpadding=0>\r\n"
              "<tr height=\"1\"><td width=1 bgcolor=\"#FF0000\"></td><td width=1></td>"
              "<td width=1 bgcolor=\"#FFFFFF\"></td></tr>\r\n"
              "<tr height=\"1\"><td colspan=2></td><td bgcolor=\"#0000FF\"></td></tr>\r\n"
              "</table>\r\n");

    // With the default white background the opaque white cell loses its bgcolor too.
    const CommandResult byDefault = run({"logo.png"});
    EXPECT_NE(byDefault.standardOutput.toStdString().find(
                  "<td width=1 bgcolor=\"#FF0000\"></td><td width=1></td><td width=1></td>"),
              std::string::npos);
}

TEST_F(ConvertCommand, GifTransparentIndexNeverGetsBgcolor) {
    // The four indices fill the picture row by row: red and green above, white and blue below.
    // Index 1 is marked transparent, so green becomes a hole, and the white cell has no bgcolor
    // either because white is the default background; red and blue are left.
    const std::vector<QRgb> palette = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 255),
                                       qRgb(0, 0, 255)};
    write("anim.gif", pictures::testing::gifOf(2, 2, palette, {0, 1, 2, 3}, 1));
    const CommandResult result = run({"anim.gif"});
    ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    EXPECT_EQ(result.standardOutput.toStdString(),
              "<table width=2 height=2 border=0 cellspacing=0 cellpadding=0>\r\n"
              "<tr height=\"1\"><td width=1 bgcolor=\"#FF0000\"></td><td width=1></td></tr>\r\n"
              "<tr height=\"1\"><td></td><td bgcolor=\"#0000FF\"></td></tr>\r\n"
              "</table>\r\n");

    // The same picture without transparency: green is an ordinary colour.
    write("opaque.gif", pictures::testing::gifOf(2, 2, palette, {0, 1, 2, 3}, std::nullopt));
    const CommandResult opaque = run({"opaque.gif"});
    EXPECT_NE(opaque.standardOutput.toStdString().find("<td width=1 bgcolor=\"#00FF00\"></td>"),
              std::string::npos);
}

TEST_F(ConvertCommand, JpegIsConvertedAsQtDecodesIt) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(photoLikeImage().save(&buffer, "JPEG", 90));
    // Named .bmp on purpose: the contents decide.
    write("photo-really-jpeg.bmp", jpeg);
    // JPEG loses detail, so the expected pixels come from decoding the very same bytes and not
    // from photoLikeImage().
    const QImage decoded = QImage::fromData(jpeg, "JPEG").convertToFormat(QImage::Format_RGB32);

    const CommandResult result = run({"photo-really-jpeg.bmp"});
    ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    EXPECT_EQ(result.standardOutput.toStdString(), tableOf(pictureOf(decoded), white));
}

// ---- streamed pictures ------------------------------------------------------------------------

// What the command wrote before it read pictures row by row: the whole picture decoded, its holes
// (PNG and GIF) given the background's value, and converted into a table.
std::string wholePictureTable(const QString& file, ColorValue background, bool vertical,
                              bool horizontal) {
    QFile input(file);
    input.open(QIODevice::ReadOnly);
    const QByteArray bytes = input.readAll();
    const pictures::DecodedPicture decoded = pictures::decodePictureContents(
        std::span(reinterpret_cast<const unsigned char*>(bytes.constData()),
                  static_cast<std::size_t>(bytes.size())));
    MemoryPicture picture = pictureOf(decoded.image);
    for (int y = 0; y < decoded.image.height(); ++y) {
        for (int x = 0; x < decoded.image.width(); ++x) {
            // Alpha 0 counts as a hole just when the decoder reports holes; a partly transparent
            // pixel keeps its plain colour. Given the background's value, a hole gets no bgcolor
            // in the table, which is how the command has to show it.
            if (decoded.transparentHoles && qAlpha(decoded.image.pixel(x, y)) == 0) {
                picture.setPixel(x, y, background);
            }
        }
    }
    OutputBuffer buffer;
    quadrino::convert(picture,
                      {.mode = quadrino::Mode::Table,
                       .background = quadrino::Background::color(background),
                       .percentRowHeights = vertical,
                       .percentColumnWidths = horizontal},
                      buffer);
    return std::string(buffer.savedText());
}

// A picture with holes of several stored colours, noise and runs: RGBA, so its PNG streams with
// an alpha channel.
QImage transparentPhotoImage() {
    QImage image = photoLikeImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Marks one pixel in five of a row, two columns further left with the next row. The
            // stored red is x * 6, so neighbouring holes differ. At (0,0) the hole stores #006699,
            // which --background-at 0,0 has to pick up, while (35,22) stays opaque: 35 + 44 = 79
            // leaves 4.
            if ((x + 2 * y) % 5 == 0) {
                image.setPixel(x, y, qRgba(x * 6, 0x66, 0x99, 0));
            }
        }
    }
    return image;
}

TEST_F(ConvertCommand, StreamedPicturesConvertAsWhenDecodedWhole) {
    ASSERT_TRUE(photoLikeImage().save(path("photo.png"), "PNG"));
    ASSERT_TRUE(transparentPhotoImage().save(path("holes.png"), "PNG"));
    ASSERT_TRUE(photoLikeImage().convertToFormat(QImage::Format_Indexed8).save(path("pal.png")));
    // Top-down: the rows stored in the order they are shown.
    QFile bottomUp(path("photo.bmp"));
    ASSERT_TRUE(bottomUp.open(QIODevice::ReadOnly));
    // The name topDown holds the file as Qt stored it, bottom row first; the reordered copy is
    // flipped.
    const QByteArray topDown = bottomUp.readAll();
    // A row of 41 x 3 = 123 bytes is rounded up to a multiple of four: (123 + 3) / 4 * 4 = 124.
    // This assumes 24 bits per pixel; another depth in photo.bmp would need another stride.
    const int stride = (41 * 3 + 3) / 4 * 4;
    // Byte 10 starts the four-byte offset of the pixels. Its lowest byte is enough because the
    // headers are shorter than 256 bytes, and the cast keeps a value above 127 from turning
    // negative.
    const int offset = static_cast<unsigned char>(topDown[10]);
    QByteArray flipped = topDown.left(offset);
    // Row 22 is stored last and shown first, so copying from the back brings the rows into the
    // order of display.
    for (int row = 22; row >= 0; --row) {
        flipped += topDown.mid(offset + row * stride, stride);
    }
    // A negative height at byte 22 tells a reader that the top row comes first. The four bytes are
    // copied as they lie in memory, which suits the format on a little-endian machine.
    const std::int32_t negativeHeight = -23;
    flipped.replace(22, 4, reinterpret_cast<const char*>(&negativeHeight), 4);
    write("topdown.bmp", flipped);

    struct OptionCase {
        QStringList arguments;
        bool vertical;
        bool horizontal;
    };
    for (const QString picture : {"photo.png", "holes.png", "pal.png", "topdown.bmp"}) {
        // (0,0) is a hole of holes.png: the colour it stores becomes the background.
        for (const auto& [arguments, vertical, horizontal] :
             {OptionCase{{}, false, false}, OptionCase{{"--vertical", "--horizontal"}, true, true},
              OptionCase{{"--background-at", "0,0", "--horizontal"}, false, true},
              OptionCase{{"--background-at", "35,22", "--vertical"}, true, false}}) {
            SCOPED_TRACE((picture + " " + arguments.join(' ')).toStdString());
            const CommandResult result = run(arguments + QStringList{picture});
            ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();
            ColorValue background = white;
            // The position is read as the second argument, so --background-at has to come first in
            // its list. Reading the pixel as ARGB keeps the colour a hole stores, which is what
            // the command takes as its background.
            if (arguments.contains("--background-at")) {
                const QStringList at = arguments[1].split(',');
                const QImage whole = QImage(path(picture)).convertToFormat(QImage::Format_ARGB32);
                background = pictures::colorValueOf(whole.pixel(at[0].toInt(), at[1].toInt()));
            }
            EXPECT_EQ(result.standardOutput.toStdString(),
                      wholePictureTable(path(picture), background, vertical, horizontal));
        }
    }
    // The top-down file shows the same picture as the bottom-up one it was made from.
    EXPECT_EQ(run({"topdown.bmp"}).standardOutput, run({"photo.bmp"}).standardOutput);
}

// Noise does not compress, so a PNG cut halfway holds about half its rows: those are written,
// then the one-line error; a file named by -o is left as it was, with nothing beside it.
TEST_F(ConvertCommand, TruncatedPngFailsAfterTheRowsBeforeTheCut) {
    QImage noise(300, 200, QImage::Format_RGB32);
    unsigned state = 99;
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            // The upper 24 bits of the state become the colour, so there is hardly a pattern that
            // compression could use, and the middle of the file falls near the middle row.
            state = state * 1103515245u + 12345u;
            noise.setPixel(x, y, state >> 8);
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(noise.save(&buffer, "PNG"));
    write("cut.png", png.left(png.size() / 2));
    write("out.html", "old contents\n");

    const CommandResult toFile = run({"cut.png", "-o", "out.html"});
    EXPECT_EQ(toFile.exitCode, 1);
    EXPECT_EQ(toFile.standardError.toStdString(),
              "quadrino-convert: cut.png: PNG image is not valid (truncated)\n");
    EXPECT_EQ(readFile(path("out.html")), "old contents\n");
    // Hidden files are listed too, so a temporary file left beside the output would be noticed.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"cut.png", "out.html", "photo.bmp"}));
    const CommandResult toNewFile = run({"cut.png", "-o", "new.html"});
    EXPECT_EQ(toNewFile.exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(path("new.html")));

    // Standard output cannot be taken back, so here the converted rows remain, and the exit code
    // and message tell that they are incomplete.
    const CommandResult toStdout = run({"cut.png"});
    EXPECT_EQ(toStdout.exitCode, 1);
    EXPECT_EQ(toStdout.standardError, toFile.standardError);
    // The rows before the cut, each as the whole picture's, then the opening of the row that
    // failed, as the window's buffer keeps it.
    const std::string written = toStdout.standardOutput.toStdString();
    const std::string failedRow = "<tr height=\"1\">\r\n";
    ASSERT_TRUE(written.ends_with(failedRow)) << written.substr(written.size() - 100);
    // Without the opened row the text must be a true beginning of the undamaged picture's table,
    // which rules out rows decoded wrongly near the cut.
    const std::string before = written.substr(0, written.size() - failedRow.size());
    EXPECT_TRUE(tableOf(pictureOf(noise), white).starts_with(before));
    // One line end belongs to the opening table line, so it is not counted as a row. Half of 200
    // rows would be 100; the bounds of 50 and 150 leave room for how the compressed data is
    // spread.
    const auto rows = std::count(before.begin(), before.end(), '\n') - 1;
    EXPECT_GT(rows, 50);
    EXPECT_LT(rows, 150);
    EXPECT_EQ(written.find("</table>"), std::string::npos);
}

// A 70-pixel-wide 8-bit bitmap of three-pixel diagonal stripes: 70 is not a multiple of 4, so its
// rows have padding, and the stripes give RLE both runs and literals.
pictures::testing::BmpPicture diagonalStripes(int height) {
    pictures::testing::BmpPicture picture;
    picture.width = 70;
    picture.height = height;
    picture.bitCount = 8;
    picture.palette = {qRgb(0x33, 0x66, 0x99), qRgb(255, 255, 255), qRgb(200, 10, 10)};
    // The function returns a palette index from 0 to 2. Row 0 starts 0 0 0 1 1 1 2 2 2, row 1
    // starts 1 1 1, and because 70 is 23 x 3 + 1 the last stripe of a row is cut to a single
    // pixel.
    picture.pixel = [](int x, int y) { return static_cast<std::uint32_t>((x / 3 + y) % 3); };
    return picture;
}

TEST_F(ConvertCommand, RleBitmapWithPaddedRowsConvertsLikeItsUncompressedTwin) {
    // Compressed the way ImageMagick does it, every row at its padded width of 72 pixels.
    const pictures::testing::BmpPicture picture = diagonalStripes(5);
    write("rle.bmp",
          pictures::testing::writeRleBmp(picture, pictures::testing::paddedWidth(70, 8)));
    write("plain.bmp", pictures::testing::writeBmp(picture));

    const CommandResult rle = run({"rle.bmp"});
    const CommandResult plain = run({"plain.bmp"});
    ASSERT_EQ(rle.exitCode, 0) << rle.standardError.toStdString();
    ASSERT_EQ(plain.exitCode, 0) << plain.standardError.toStdString();
    // Two empty outputs would be equal as well, so the comparison below proves nothing without
    // this check.
    EXPECT_FALSE(rle.standardOutput.isEmpty());
    EXPECT_EQ(rle.standardOutput, plain.standardOutput);
}

// An RLE bitmap is checked from end to end before its first row is written, so a stream that is
// cut short or leaves the picture fails with nothing written at all, to a file or to standard
// output; a file named by -o keeps its old contents.
TEST_F(ConvertCommand, DamagedRleBitmapFailsBeforeAnyRowIsWritten) {
    const pictures::testing::BmpPicture picture = diagonalStripes(40);
    // Encoded at the true width of 70, so the stream ends with four bytes: 0 0 for the end of the
    // top row and 0 1 for the end of the bitmap. Both damaged files are made by changing that
    // ending.
    const QByteArray whole = pictures::testing::writeRleBmp(picture, 70);
    // The top row's end of line and the end of the bitmap become a jump above the picture.
    QByteArray outside = whole.left(whole.size() - 4);
    // In RLE data 0 2 is a jump, followed by the steps to the right and up: here 0 and 5. Rows run
    // from the bottom up, so five up from the top row is outside. The length 4 is needed because
    // the text starts with a zero byte.
    outside.append(QByteArray("\x00\x02\x00\x05", 4));
    // Cutting three of the last four bytes leaves a lone zero, the first half of an end-of-line
    // code, so the stream stops without its end marker.
    write("cut.bmp", whole.left(whole.size() - 3));
    write("outside.bmp", outside);
    for (const auto& [name, reason] : {std::pair{"cut.bmp", "RLE data without an end"},
                                       {"outside.bmp", "RLE data outside the picture"}}) {
        SCOPED_TRACE(name);
        const std::string message = std::string("quadrino-convert: ") + name +
                                    ": Bitmap image is not valid (" + reason + ")\n";
        write("out.html", "old contents\n");
        const CommandResult toFile = run({name, "-o", "out.html"});
        EXPECT_EQ(toFile.exitCode, 1);
        EXPECT_EQ(toFile.standardError.toStdString(), message);
        EXPECT_EQ(readFile(path("out.html")), "old contents\n");
        const CommandResult toNewFile = run({name, "-o", "new.html"});
        EXPECT_EQ(toNewFile.exitCode, 1);
        EXPECT_FALSE(QFileInfo::exists(path("new.html")));
        const CommandResult toStdout = run({name});
        EXPECT_EQ(toStdout.exitCode, 1);
        EXPECT_EQ(toStdout.standardError.toStdString(), message);
        // Unlike the cut PNG, which leaves finished rows on standard output, a damaged RLE stream
        // must leave none there.
        EXPECT_TRUE(toStdout.standardOutput.isEmpty());
    }
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"cut.bmp", "out.html", "outside.bmp", "photo.bmp"}));
}

// ---- several pictures -------------------------------------------------------------------------

TEST_F(ConvertCommand, BatchWritesTheGoodPicturesAndReportsTheBadOne) {
    // mirrored() turns the picture upside down, so second.html differs from photo.html and a
    // mix-up of outputs in the batch is caught.
    ASSERT_TRUE(photoLikeImage().mirrored().save(path("second.png"), "PNG"));
    // The length is given because the text contains zero bytes; six bytes are enough to be taken
    // for a bitmap but too few for its headers.
    write("broken.bmp", QByteArray("BM\x10\0\0\0", 6));
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("in"));
    // Just the last suffix is replaced, so photo.third.bmp becomes photo.third.html, and the
    // folder "in" is not repeated under the output folder.
    ASSERT_TRUE(QFile::copy(path("photo.bmp"), path("in/photo.third.bmp")));

    // The bad picture stands second, so the results of the later ones show that the batch goes on
    // after a failure; the exit code still becomes 1. out/html does not exist beforehand and is
    // created with its parent.
    const CommandResult result = run({"--output-dir", "out/html", "photo.bmp", "broken.bmp",
                                      "second.png", "in/photo.third.bmp"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError.toStdString(),
              "quadrino-convert: broken.bmp: Bitmap image is not valid (file too short for its "
              "headers)\n");
    EXPECT_TRUE(result.standardOutput.isEmpty());

    const std::string photo = windowOutput(path("photo.bmp"), Mode::Table, white, false, false);
    EXPECT_EQ(readFile(path("out/html/photo.html")), photo);
    EXPECT_EQ(readFile(path("out/html/photo.third.html")), photo);
    EXPECT_EQ(readFile(path("out/html/second.html")),
              tableOf(pictureOf(photoLikeImage().mirrored()), white));
    EXPECT_FALSE(QFileInfo::exists(path("out/html/broken.html")));
    EXPECT_EQ(QDir(path("out/html")).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST_F(ConvertCommand, VerboseReportsEachPictureAndQuietStaysSilent) {
    ASSERT_TRUE(photoLikeImage().save(path("other.png"), "PNG"));
    // The reported number leaves out line ends: the opening line, 23 rows and the closing line are
    // 25 lines with two such characters each. Both pictures have the same pixels, so one number
    // serves both messages.
    const std::string size = std::to_string(
        windowOutput(path("photo.bmp"), Mode::Table, white, false, false).size() - 2 * 25);

    const CommandResult verbose = run({"-v", "--output-dir", "out", "photo.bmp", "other.png"});
    ASSERT_EQ(verbose.exitCode, 0) << verbose.standardError.toStdString();
    QStringList lines = verbose.standardError.split('\n', Qt::SkipEmptyParts);
    // Sorting makes the test independent of the order in which the pictures are reported.
    lines.sort();
    EXPECT_EQ(lines, (QStringList{
                         QString::fromStdString("quadrino-convert: other.png: " + size +
                                                " characters written to out/other.html"),
                         QString::fromStdString("quadrino-convert: photo.bmp: " + size +
                                                " characters written to out/photo.html"),
                     }));

    const CommandResult quiet = run({"--quiet", "--output-dir", "out", "photo.bmp", "other.png"});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_TRUE(quiet.standardError.isEmpty());
    // No terminal on standard error here, so no progress bar either without --quiet.
    const CommandResult plain = run({"--output-dir", "out", "photo.bmp", "other.png"});
    EXPECT_TRUE(plain.standardError.isEmpty());
}

// A pseudo-terminal to stand in as standard error; what the program draws on it is read back.
class Terminal {
public:
    Terminal() {
        // Opened without blocking, so that screen() stops when nothing more is waiting instead of
        // hanging; O_NOCTTY keeps the test program from taking the terminal as its controlling
        // one.
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        // The other side can be opened only after grantpt and unlockpt have succeeded. If a step
        // fails, m_slave stays -1 and isOpen() is false.
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0) {
            // ptsname returns a buffer that a later call may overwrite, so the name is copied.
            m_slaveName = ::ptsname(m_master);
            // Held open here too, so what the program wrote stays readable after it exits.
            m_slave = ::open(m_slaveName.c_str(), O_RDWR | O_NOCTTY);
        }
    }
    ~Terminal() {
        ::close(m_slave);
        ::close(m_master);
    }
    bool isOpen() const { return m_slave >= 0; }

    // For the child: standard error becomes the terminal.
    std::function<void()> asStandardError() const {
        // The name is captured by value and the string exists before the fork, so the child just
        // opens it and puts it in place of descriptor 2, without using this object.
        return [name = m_slaveName] {
            const int fd = ::open(name.c_str(), O_RDWR | O_NOCTTY);
            ::dup2(fd, STDERR_FILENO);
        };
    }

    // Reads until nothing is waiting, so a second call returns just what was drawn since the
    // first. Call it after the program has exited, when its output is complete.
    std::string screen() const {
        std::string text;
        char buffer[4096];
        for (ssize_t got; (got = ::read(m_master, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slaveName;
};

TEST_F(ConvertCommand, ProgressBarOnlyWhenStandardErrorIsATerminal) {
    ASSERT_TRUE(photoLikeImage().save(path("other.png"), "PNG"));
    {
        // This run has a terminal of its own, and the second block opens another, so what the bar
        // drew here cannot be mistaken for output of the quiet run.
        const Terminal terminal;
        ASSERT_TRUE(terminal.isOpen());
        const CommandResult result =
            run({"--output-dir", "out", "photo.bmp", "other.png"}, {}, terminal.asStandardError());
        ASSERT_EQ(result.exitCode, 0);
        const std::string screen = terminal.screen();
        // The bar is 40 characters wide and is drawn from the start of the line after a carriage
        // return. It has to appear first at 0 of 2 and reach 2 of 2 later; the state between is
        // not checked.
        EXPECT_TRUE(screen.starts_with("\r[" + std::string(40, ' ') + "] 0/2")) << screen;
        EXPECT_NE(screen.find("\r[" + std::string(40, '#') + "] 2/2"), std::string::npos);
        // The bar is wiped at the end, leaving the terminal as it was.
        EXPECT_TRUE(screen.ends_with("\r\033[K")) << screen;
    }
    {
        const Terminal terminal;
        const CommandResult quiet = run({"-q", "--output-dir", "out", "photo.bmp", "other.png"}, {},
                                        terminal.asStandardError());
        EXPECT_EQ(quiet.exitCode, 0);
        EXPECT_EQ(terminal.screen(), "");
    }
}

// ---- every error message --------------------------------------------------------------------

struct ErrorCase {
    const char* name;
    QStringList arguments;
    std::string message; // the whole of standard error
};

void PrintTo(const ErrorCase& c, std::ostream* out) {
    *out << c.name;
}

class ReportsErrors : public ConvertCommand, public ::testing::WithParamInterface<ErrorCase> {
protected:
    void SetUp() override {
        // The base class has to run first, because cut.bmp and huge.bmp are made from its
        // photo.bmp.
        ConvertCommand::SetUp();
        write("notes.txt", "just some text\n");
        QFile photo(path("photo.bmp"));
        ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
        // 200 bytes hold the headers whole but little of the 124 x 23 = 2852 bytes of pixels, so
        // the message must speak of the pixels and not of the headers.
        write("cut.bmp", photo.read(200));
        // A header that claims 20000 x 10 pixels.
        QFile::copy(path("photo.bmp"), path("huge.bmp"));
        QFile file(path("huge.bmp"));
        // ReadWrite keeps the rest of the copy; WriteOnly alone would empty it.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Width and height start at byte 18 as two 32-bit numbers, low byte first: 20 4E is 0x4E20
        // = 20000 and 0A is 10.
        file.seek(18);
        file.write(QByteArray("\x20\x4E\0\0\x0A\0\0\0", 8));
        file.close();
        // One pixel beyond the limit of 16384, so the check is tried right at its edge.
        ASSERT_TRUE(QImage(16385, 1, QImage::Format_RGB32).save(path("wide.png"), "PNG"));
        // A 2 x 2 frame on a logical screen of 20000 x 10, which Qt's reader allocates whole.
        QByteArray wideScreen = pictures::testing::gifOf(2, 2, {qRgb(0, 0, 0), qRgb(255, 255, 255)},
                                                         {0, 1, 1, 0}, std::nullopt);
        // Bytes 6 to 9 of a GIF hold the logical screen's width and height, 16 bits each with the
        // low byte first, so this writes 20000 and 10 and leaves the frame small.
        wideScreen.replace(6, 4, QByteArray("\x20\x4E\x0A\0", 4));
        write("wide-screen.gif", wideScreen);
        // The first four bytes are enough for the file to be taken for a metafile; the zeros after
        // them do not make a valid one, so the error is about damage and not about an unknown
        // format.
        write("drawing.wmf", QByteArray("\xD7\xCD\xC6\x9A", 4) + QByteArray(40, '\0'));
        QByteArray emf(88, '\0');
        // An enhanced metafile starts with a record of type 1 and has " EMF" at byte 40. With
        // these two in place and zeros elsewhere the file is recognised and then refused.
        emf[0] = 1;
        emf.replace(40, 4, " EMF");
        write("drawing.emf", emf);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(photoLikeImage().save(&buffer, "PNG"));
        // A PNG's signature and header chunk take 8 + 25 = 33 bytes, so 60 bytes still give the
        // picture's size and the failure comes from what is missing behind it.
        write("cut.png", png.left(60));
        ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder"));
    }
};

// Failures with files end with exit code 1, apart from the 2 for a wrong command line. The whole
// of standard error is compared, so a second line or a warning from a library would fail the test.
TEST_P(ReportsErrors, OneLineNamingTheFile) {
    const ErrorCase& c = GetParam();
    const CommandResult result = run(c.arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError.toStdString(), c.message);
    EXPECT_TRUE(result.standardOutput.isEmpty());
}

// Standard input is empty for EmptyStandardInput because run() passes no input by default. In
// BackgroundAtOutside the columns run from 0 to 40, so 41 is the first one outside. The three
// pictures that are too large exceed the limit in width alone.
INSTANTIATE_TEST_SUITE_P(
    Messages, ReportsErrors,
    ::testing::Values(
        ErrorCase{"MissingFile",
                  {"missing.bmp"},
                  "quadrino-convert: missing.bmp: No such file or directory\n"},
        ErrorCase{"Folder", {"folder"}, "quadrino-convert: folder: Is a directory\n"},
        ErrorCase{"UnknownFormat",
                  {"notes.txt"},
                  "quadrino-convert: notes.txt: Unknown picture format\n"},
        ErrorCase{"EmptyStandardInput",
                  {"-"},
                  "quadrino-convert: standard input: Unknown picture format\n"},
        ErrorCase{"DamagedBitmap",
                  {"cut.bmp"},
                  "quadrino-convert: cut.bmp: Bitmap image is not valid (file too short for its "
                  "pixels)\n"},
        ErrorCase{"DamagedPng",
                  {"cut.png"},
                  "quadrino-convert: cut.png: PNG image is not valid (truncated)\n"},
        ErrorCase{"BitmapTooLarge",
                  {"huge.bmp"},
                  "quadrino-convert: huge.bmp: Picture too large (20000 x 10 pixels; at most "
                  "16384 x 16384)\n"},
        ErrorCase{"PngTooLarge",
                  {"wide.png"},
                  "quadrino-convert: wide.png: Picture too large (16385 x 1 pixels; at most "
                  "16384 x 16384)\n"},
        ErrorCase{"GifScreenTooLarge",
                  {"wide-screen.gif"},
                  "quadrino-convert: wide-screen.gif: Picture too large (20000 x 10 pixels; at "
                  "most 16384 x 16384)\n"},
        ErrorCase{"DamagedMetafile",
                  {"drawing.wmf"},
                  "quadrino-convert: drawing.wmf: Metafile is not valid\n"},
        ErrorCase{"DamagedEnhancedMetafile",
                  {"drawing.emf"},
                  "quadrino-convert: drawing.emf: Metafile is not valid\n"},
        ErrorCase{"BackgroundAtOutside",
                  {"--background-at", "41,0", "photo.bmp"},
                  "quadrino-convert: photo.bmp: --background-at 41,0 lies outside the 41 x 23 "
                  "picture\n"},
        ErrorCase{"OutputFolderMissing",
                  {"photo.bmp", "-o", "nowhere/out.html"},
                  "quadrino-convert: nowhere/out.html: No such file or directory\n"},
        ErrorCase{"OutputIsAFolder",
                  {"photo.bmp", "-o", "folder"},
                  "quadrino-convert: folder: Is a directory\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct UsageCase {
    const char* name;
    QStringList arguments;
    std::string message; // without the program's name and the hint
};

void PrintTo(const UsageCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusesUsage : public ConvertCommand, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(RefusesUsage, ExitTwoWithOneLineAndAHint) {
    const UsageCase& c = GetParam();
    const CommandResult result = run(c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.standardError.toStdString(), "quadrino-convert: " + c.message + usageHint);
    EXPECT_TRUE(result.standardOutput.isEmpty());
    // photo.bmp must be the one entry: a refused command line leaves no file and no output folder
    // behind, even in the cases that name one.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
}

// Some cases name pictures that are not there, such as x and x/photo.png, so the command line must
// be judged before a picture is opened. SameOutputName maps photo.bmp and x/photo.png to one name
// because the folder and the suffix are dropped.
INSTANTIATE_TEST_SUITE_P(
    Messages, RefusesUsage,
    ::testing::Values(
        UsageCase{"NoPicture", {}, "no picture given"},
        UsageCase{"UnknownOption", {"--colour", "photo.bmp"}, "unknown option '--colour'"},
        UsageCase{"MissingValue", {"photo.bmp", "-o"}, "option '-o' needs a value"},
        UsageCase{"UnknownMode",
                  {"--mode", "svg", "photo.bmp"},
                  "unknown mode 'svg' (table, style-sheet, frame or compact)"},
        UsageCase{"ScaleZero",
                  {"--mode", "compact", "--scale", "0", "photo.bmp"},
                  "--scale wants a whole number from 1 to 100, not '0'"},
        UsageCase{"ScaleTooLarge",
                  {"--mode", "compact", "--scale=101", "photo.bmp"},
                  "--scale wants a whole number from 1 to 100, not '101'"},
        UsageCase{"ScaleNotANumber",
                  {"--mode", "compact", "--scale", "2x", "photo.bmp"},
                  "--scale wants a whole number from 1 to 100, not '2x'"},
        UsageCase{"ScaleInTableMode",
                  {"--scale", "2", "photo.bmp"},
                  "--scale applies to --mode compact only"},
        UsageCase{"ScaleInFrameMode",
                  {"--scale", "3", "--mode", "frame", "photo.bmp"},
                  "--scale applies to --mode compact only"},
        UsageCase{"BadColor",
                  {"--background", "red", "photo.bmp"},
                  "--background wants RRGGBB, #RRGGBB or none, not 'red'"},
        UsageCase{"BadPosition",
                  {"--background-at", "3;4", "photo.bmp"},
                  "--background-at wants X,Y (two whole numbers from 0), not '3;4'"},
        UsageCase{"BothBackgrounds",
                  {"--background", "000000", "--background-at", "1,1", "x"},
                  "--background and --background-at cannot be used together"},
        UsageCase{
            "FlagWithValue", {"--vertical=yes", "photo.bmp"}, "option '--vertical' takes no value"},
        UsageCase{"QuietAndVerbose",
                  {"-q", "-v", "photo.bmp"},
                  "--quiet and --verbose cannot be used together"},
        UsageCase{"SeveralWithoutFolder",
                  {"photo.bmp", "photo.bmp"},
                  "several pictures need --output-dir (or --size)"},
        UsageCase{"OutputAndFolder",
                  {"-o", "a.html", "--output-dir", "out", "photo.bmp"},
                  "-o and --output-dir cannot be used together"},
        UsageCase{"SizeWithOutput",
                  {"--size", "-o", "a.html", "photo.bmp"},
                  "--size writes no markup, so -o and --output-dir do not apply"},
        UsageCase{"StandardInputTwice",
                  {"--size", "-", "-"},
                  "standard input ('-') can be read only once"},
        UsageCase{"StandardInputInFolder",
                  {"--output-dir", "out", "-"},
                  "standard input ('-') has no name to write under --output-dir"},
        UsageCase{"MaxBytesInTableMode",
                  {"--max-bytes", "95k", "photo.bmp"},
                  "--max-bytes applies to --mode compact only"},
        UsageCase{"MaxBytesInUpperCase",
                  {"--mode", "compact", "--max-bytes", "95K", "photo.bmp"},
                  "--max-bytes wants a number of bytes from 1, with k for thousands (95k), not "
                  "'95K'"},
        UsageCase{"PreviewWithoutLossy",
                  {"--mode", "compact", "--preview", "seen.png", "photo.bmp"},
                  "--preview shows the table of --max-bytes or --tolerance; give one"},
        UsageCase{"SameOutputName",
                  {"--output-dir", "out", "photo.bmp", "x/photo.png"},
                  "two pictures would both be written to 'out/photo.html'"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the compact table and whole pages ------------------------------------------------------

std::string compactOf(const QString& bitmap, ColorValue background, int scale) {
    const MemoryPicture picture = pictureOf(platform::loadPictureFile(bitmap).image);
    OutputBuffer buffer;
    quadrino::convert(picture,
                      {.mode = quadrino::Mode::Compact,
                       .background = quadrino::Background::color(background),
                       .scale = scale},
                      buffer);
    return std::string(buffer.savedText());
}

TEST_F(ConvertCommand, CompactModeWritesTheLibrarysCompactTable) {
    struct Case {
        QStringList arguments;
        ColorValue background;
        int scale;
    };
    // The arguments are paired with the values they must lead to: (35,20) with #336699, and none
    // with the special value noBackground.
    for (const Case& c : std::vector<Case>{{{}, white, 1},
                                           {{"--scale", "3"}, white, 3},
                                           {{"--background-at", "35,20"}, steelBlue, 1},
                                           {{"--background", "none"}, quadrino::noBackground, 1}}) {
        const CommandResult result =
            run(QStringList{"--mode", "compact"} + c.arguments + QStringList{"photo.bmp"});
        ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();
        EXPECT_EQ(result.standardOutput.toStdString(),
                  compactOf(path("photo.bmp"), c.background, c.scale))
            << c.arguments.join(' ').toStdString();
    }
}

// The page is the fragment behind one opening line, in every mode, titled with the picture's
// file name escaped so that it stays text.
TEST_F(ConvertCommand, PageWrapsTheFragmentAndEscapesTheTitle) {
    // The name contains characters that have to be escaped in a title, and it can be given as it
    // is because the arguments reach the program without a shell.
    ASSERT_TRUE(QFile::copy(path("photo.bmp"), path("<b>&.bmp")));
    // If the ampersand were replaced after the angle brackets, &lt; would turn into &amp;lt;, so
    // this text also fixes the order of the two.
    const std::string opening = "<!DOCTYPE html><meta charset=utf-8><title>&lt;b&gt;&amp;.bmp"
                                "</title><body style=margin:0>\r\n";
    const CommandResult table = run({"--page", "<b>&.bmp"});
    ASSERT_EQ(table.exitCode, 0) << table.standardError.toStdString();
    EXPECT_EQ(table.standardOutput.toStdString(),
              opening + windowOutput(path("photo.bmp"), Mode::Table, white, false, false));

    const CommandResult compact = run({"--page", "--mode=compact", "--scale=2", "<b>&.bmp"});
    ASSERT_EQ(compact.exitCode, 0) << compact.standardError.toStdString();
    EXPECT_EQ(compact.standardOutput.toStdString(),
              opening + compactOf(path("photo.bmp"), white, 2));

    const CommandResult frame = run({"--page", "--mode", "frame", "<b>&.bmp"});
    EXPECT_EQ(frame.standardOutput.toStdString(),
              opening + windowOutput(path("photo.bmp"), Mode::Frame, white, false, false));

    // --size counts the page too, and from standard input the title says so.
    QFile picture(path("photo.bmp"));
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    const CommandResult piped = run({"--page", "--mode", "frame", "-"}, picture.readAll());
    EXPECT_NE(piped.standardOutput.toStdString().find("<title>standard input</title>"),
              std::string::npos);
    const CommandResult size = run({"--size", "--page", "--mode", "frame", "<b>&.bmp"});
    // The framed page has three lines, the page's opening and the two of the frame, so three line
    // ends of two characters are taken off.
    EXPECT_EQ(size.standardOutput.toStdString(),
              std::to_string(frame.standardOutput.size() - 3 * 2) + "\n");
}

// ---- the lossy compact table ------------------------------------------------------------------

using quadrino::noBackground;
using quadrino::test::pageShows;

// The picture's pixels as colour values; fully transparent ones, which the conversion reads as
// holes, are pageShows.
std::vector<ColorValue> pixelsOfImage(const QImage& image) {
    // The conversion gives opaque pictures an alpha of 255, so the test for holes below works for
    // pictures with and without transparency.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    std::vector<ColorValue> pixels;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb rgb = argb.pixel(x, y);
            pixels.push_back(qAlpha(rgb) == 0 ? pageShows : pictures::colorValueOf(rgb));
        }
    }
    return pixels;
}

// What a browser paints for the markup (after a page's opening line, if any), picture pixel by
// picture pixel: the background's colour where the page shows through, unless there is none.
std::vector<ColorValue> pixelsShownBy(std::string markup, int scale, ColorValue background,
                                      int& width, int& height) {
    // markup is taken by value because a page's opening line is cut off here, up to and including
    // its line end, so that the grid reader gets the bare table. width and height are passed on to
    // be filled in, and the caller compares them with the picture's.
    if (markup.starts_with("<!DOCTYPE")) {
        markup.erase(0, markup.find("\r\n") + 2);
    }
    std::vector<ColorValue> pixels =
        quadrino::test::pixelsOf(quadrino::test::gridOf(markup), scale, width, height);
    // Cells without a colour show the page, which the preview paints in the background's colour.
    // Without a background they stay marked as pageShows, which matches the transparent pixels
    // pixelsOfImage finds in the preview.
    if (background != noBackground) {
        std::replace(pixels.begin(), pixels.end(), pageShows, background);
    }
    return pixels;
}

// The last line of --size for one lossy picture: "CHARS bytes=BYTES mean=M p99=P".
struct LossySize {
    // The values of -1 remain when the line has another form, so a comparison with a real size
    // fails.
    long long characters = -1;
    long long bytes = -1;
    double mean = -1;
    double percentile99 = -1;
};

LossySize lossySizeOf(const QByteArray& output) {
    LossySize size;
    static const QRegularExpression line(
        QStringLiteral(R"(^(\d+) bytes=(\d+) mean=(\d+\.\d\d) p99=(\d+\.\d\d)\n$)"));
    const QRegularExpressionMatch match = line.match(QString::fromUtf8(output));
    if (match.hasMatch()) {
        size = {match.captured(1).toLongLong(), match.captured(2).toLongLong(),
                match.captured(3).toDouble(), match.captured(4).toDouble()};
    }
    return size;
}

// Mean and 99th percentile (nearest rank) of the CIEDE2000 difference between the picture and its
// preview, over the pixels that are neither the background nor holes.
std::pair<double, double> differenceOf(const std::vector<ColorValue>& picture,
                                       const std::vector<ColorValue>& preview,
                                       ColorValue background) {
    std::vector<double> differences;
    for (std::size_t i = 0; i < picture.size(); ++i) {
        // Background pixels and holes are left out, as their zeros would make the mean look
        // smaller than the error in the coloured cells. In photo.bmp with a white background that
        // leaves 943 - 3 x 41 = 820 pixels.
        if (picture[i] != background && picture[i] != pageShows) {
            differences.push_back(quadrino::colorDifference(quadrino::labOf(picture[i]),
                                                            quadrino::labOf(preview[i])));
        }
    }
    // With no pixel left the division below would be by zero and the rank would wrap around below
    // zero.
    if (differences.empty()) {
        return {0.0, 0.0};
    }
    double total = 0.0;
    for (const double difference : differences) {
        total += difference;
    }
    std::sort(differences.begin(), differences.end());
    // For 820 values 0.99 x 820 = 811.8 is rounded up to 812, and index 811 is taken. For a single
    // value the index is 0, so the result stays inside the list.
    const auto rank = static_cast<std::size_t>(std::ceil(0.99 * differences.size())) - 1;
    return {total / differences.size(), differences[rank]};
}

class LossyCommand : public ConvertCommand {
protected:
    void SetUp() override {
        ConvertCommand::SetUp();
        // The photograph with a transparent block, for a table without a background.
        QImage holes = photoLikeImage().convertToFormat(QImage::Format_ARGB32);
        // Rows 14 to 20 and columns 4 to 12 make a block of 9 x 7 = 63 holes. It crosses the white
        // row 17, so holes and opaque white meet, which a table without a background must keep
        // apart.
        for (int y = 14; y < 21; ++y) {
            for (int x = 4; x < 13; ++x) {
                holes.setPixel(x, y, qRgba(0, 0, 0, 0));
            }
        }
        ASSERT_TRUE(holes.save(path("holes.png"), "PNG"));
    }

    // The exact compact table's bytes for these options.
    QByteArray exactTable(const QStringList& arguments) const {
        // EXPECT is used because ASSERT returns without a value and so works in void functions
        // only; after a failed run its output is returned all the same.
        const CommandResult result = run(QStringList{"--mode", "compact"} + arguments);
        EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
        return result.standardOutput;
    }

    // The listing of the folder, hidden files included, to catch a stray temporary file.
    QStringList files() const {
        return QDir(m_dir.path())
            .entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// Under a budget below the exact table's size, the file fits, --size tells its bytes and error,
// and the preview is what the markup shows, pixel for pixel; its difference from the picture is
// the error reported.
TEST_F(LossyCommand, BudgetBelowTheExactSizeWritesATableThePreviewShows) {
    struct Case {
        const char* name;
        QString picture;
        QStringList options;
        ColorValue background;
        int scale;
        QStringList lossy; // empty: a budget of two thirds of the exact table
    };
    for (const Case& c : std::vector<Case>{
             {"white background", "photo.bmp", {}, white, 1, {}},
             {"holes without background",
              "holes.png",
              {"--background", "none"},
              noBackground,
              1,
              {}},
             {"scaled page", "photo.bmp", {"--scale", "3", "--page"}, white, 3, {}},
             {"tolerance alone", "photo.bmp", {}, white, 1, {"--tolerance", "4"}},
         }) {
        SCOPED_TRACE(c.name);
        const QStringList options = QStringList{"--mode", "compact"} + c.options;
        // Measured with the same scale, page and background options as the lossy run, since they
        // change the size; otherwise the budget would not be two thirds of the right table.
        const qsizetype exact = exactTable(c.options + QStringList{c.picture}).size();
        ASSERT_GT(exact, 3000);
        const qsizetype budget = exact * 2 / 3;
        const QStringList lossy =
            c.lossy.isEmpty() ? QStringList{"--max-bytes", QString::number(budget)} : c.lossy;

        const CommandResult written = run(
            options + lossy + QStringList{"-o", "out.html", "--preview", "seen.png", c.picture});
        ASSERT_EQ(written.exitCode, 0) << written.standardError.toStdString();
        EXPECT_TRUE(written.standardError.isEmpty());
        EXPECT_TRUE(written.standardOutput.isEmpty());
        const std::string markup = readFile(path("out.html"));
        EXPECT_LT(static_cast<qsizetype>(markup.size()), exact);
        if (c.lossy.isEmpty()) {
            EXPECT_LE(static_cast<qsizetype>(markup.size()), budget);
        }

        // A second run with the same options must come to the same table, as --size writes no
        // markup and its numbers are compared with the file of the first run.
        const CommandResult sized = run(options + lossy + QStringList{"--size", c.picture});
        ASSERT_EQ(sized.exitCode, 0) << sized.standardError.toStdString();
        const LossySize size = lossySizeOf(sized.standardOutput);
        EXPECT_EQ(size.bytes, static_cast<long long>(markup.size()))
            << sized.standardOutput.toStdString();
        const auto lineEnds = std::count(markup.begin(), markup.end(), '\n');
        // Bytes count a line end as two and characters leave it out: a table of 6000 bytes with 20
        // lines would have 5960 characters.
        EXPECT_EQ(size.characters, size.bytes - 2 * lineEnds);
        // Something must have been given up to get below the exact size, so a mean of zero would
        // show that the error is not measured.
        EXPECT_GT(size.mean, 0.0);
        EXPECT_GE(size.percentile99, size.mean);

        const QImage original(path(c.picture));
        const QImage seen(path("seen.png"));
        // differenceOf reads the preview at the picture's positions, so the sizes must agree
        // before it runs.
        ASSERT_EQ(seen.size(), original.size());
        const std::vector<ColorValue> preview = pixelsOfImage(seen);
        int width = 0;
        int height = 0;
        std::vector<ColorValue> shown;
        // The grid reader can throw on markup it cannot follow; caught here, its message becomes
        // the text of the failure.
        try {
            shown = pixelsShownBy(markup, c.scale, c.background, width, height);
        } catch (const std::runtime_error& error) {
            FAIL() << error.what();
        }
        EXPECT_EQ(width, original.width());
        EXPECT_EQ(height, original.height());
        EXPECT_TRUE(shown == preview) << "the preview is not what the table shows";

        const auto [mean, percentile99] =
            differenceOf(pixelsOfImage(original), preview, c.background);
        // The printed values are rounded to two decimals, which moves them by up to 0.005; 0.006
        // adds a little for floating point.
        EXPECT_NEAR(size.mean, mean, 0.006);
        EXPECT_NEAR(size.percentile99, percentile99, 0.006);
    }
}

// A budget the exact table meets, to the byte, gets the exact table, and its preview is the
// picture; a byte less does not.
TEST_F(LossyCommand, BudgetTheExactTableMeetsWritesTheExactTable) {
    const QByteArray exact = exactTable({"photo.bmp"});
    const QString exactBytes = QString::number(exact.size());
    const CommandResult fits =
        run({"--mode=compact", "--max-bytes", exactBytes, "--preview", "seen.png", "photo.bmp"});
    ASSERT_EQ(fits.exitCode, 0) << fits.standardError.toStdString();
    EXPECT_EQ(fits.standardOutput, exact);
    // Cells left out of the table as background are white in the preview too, so it equals the
    // picture without exception.
    EXPECT_TRUE(pixelsOfImage(QImage(path("seen.png"))) == pixelsOfImage(photoLikeImage()));

    const CommandResult sized =
        run({"--mode=compact", "--max-bytes", exactBytes, "--size", "photo.bmp"});
    const LossySize size = lossySizeOf(sized.standardOutput);
    EXPECT_EQ(size.bytes, exact.size()) << sized.standardOutput.toStdString();
    EXPECT_EQ(size.mean, 0.0);
    EXPECT_EQ(size.percentile99, 0.0);

    // A single byte less rules out the exact table, so the program has to turn to a lossy one,
    // which differs and is shorter.
    const CommandResult under =
        run({"--mode=compact", "--max-bytes", QString::number(exact.size() - 1), "photo.bmp"});
    ASSERT_EQ(under.exitCode, 0) << under.standardError.toStdString();
    EXPECT_NE(under.standardOutput, exact);
    EXPECT_LT(under.standardOutput.size(), exact.size());
}

// A budget out of reach fails with the smallest size reached and leaves the output and the
// preview as they were; that smallest size is itself a budget that can be met.
TEST_F(LossyCommand, UnreachableBudgetFailsAndTouchesNoFile) {
    write("out.html", "old contents\n");
    write("seen.png", "old preview\n");
    const CommandResult result = run({"--mode", "compact", "--max-bytes", "50", "-o", "out.html",
                                      "--preview", "seen.png", "photo.bmp"});
    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.standardOutput.isEmpty());
    const QString error = result.standardError;
    static const QRegularExpression message(
        QStringLiteral("^quadrino-convert: photo\\.bmp: Cannot fit the table into 50 bytes: the "
                       "smallest it reaches is ([1-9]\\d*) bytes\n$"));
    const QRegularExpressionMatch match = message.match(error);
    // Without a match the captured text would be empty and the number 0, and the runs below would
    // test nothing useful.
    ASSERT_TRUE(match.hasMatch()) << error.toStdString();
    const long long smallest = match.captured(1).toLongLong();
    EXPECT_GT(smallest, 50);
    EXPECT_EQ(readFile(path("out.html")), "old contents\n");
    EXPECT_EQ(readFile(path("seen.png")), "old preview\n");
    EXPECT_EQ(files(), (QStringList{"holes.png", "out.html", "photo.bmp", "seen.png"}));

    // The number in the message is tested in both directions: as a budget it must succeed, and one
    // byte less must fail with the same number, so it cannot depend on the budget asked for.
    const CommandResult reached =
        run({"--mode=compact", "--max-bytes", QString::number(smallest), "photo.bmp"});
    ASSERT_EQ(reached.exitCode, 0) << reached.standardError.toStdString();
    EXPECT_LE(reached.standardOutput.size(), smallest);

    const CommandResult short1 =
        run({"--mode=compact", "--max-bytes", QString::number(smallest - 1), "photo.bmp"});
    EXPECT_EQ(short1.exitCode, 1);
    EXPECT_TRUE(short1.standardOutput.isEmpty());
    EXPECT_EQ(short1.standardError.toStdString(),
              "quadrino-convert: photo.bmp: Cannot fit the table into " +
                  std::to_string(smallest - 1) + " bytes: the smallest it reaches is " +
                  std::to_string(smallest) + " bytes\n");
}

// A preview that cannot be written fails under its own name, and the markup's file is not put in
// place either.
TEST_F(LossyCommand, UnwritablePreviewLeavesTheOutputAlone) {
    write("out.html", "old contents\n");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder"));
    const QStringList before = files();
    // A preview can fail because its folder is missing or because its name is an existing folder.
    // The table itself is ready in both cases, so out.html stays unchanged only if the preview's
    // failure is found before the output is put in place.
    for (const auto& [preview, reason] : std::vector<std::pair<QString, std::string>>{
             {"nowhere/seen.png", "No such file or directory"}, {"folder", "Is a directory"}}) {
        const CommandResult result = run({"--mode=compact", "--max-bytes=9000", "-o", "out.html",
                                          "--preview", preview, "photo.bmp"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.standardError.toStdString(),
                  "quadrino-convert: " + preview.toStdString() + ": " + reason + "\n");
        EXPECT_EQ(readFile(path("out.html")), "old contents\n");
        EXPECT_EQ(files(), before);
        // files() does not look inside the folder, so a temporary file left there needs this check
        // of its own.
        EXPECT_TRUE(QDir(path("folder")).isEmpty());
    }
}

// ---- the atomic replace ---------------------------------------------------------------------

TEST_F(ConvertCommand, FailedPictureLeavesTheExistingOutputAlone) {
    write("out.html", "old contents\n");
    write("broken.bmp", "BM");
    const CommandResult result = run({"broken.bmp", "-o", "out.html"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(readFile(path("out.html")), "old contents\n");
}

TEST_F(ConvertCommand, WriteFailureLeavesTheExistingOutputAndNoStrayFile) {
    write("out.html", "old contents\n");
    // The output is about 30 kB; the limit lets only a part of it reach the disk. With SIGXFSZ
    // ignored the write fails with EFBIG instead of killing the program.
    const auto limitFileSize = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        // Both the limit and the ignored signal outlast exec, so what is set between fork and exec
        // holds for the program.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    const CommandResult result = run({"photo.bmp", "-o", "out.html"}, {}, limitFileSize);
    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(result.exitCode, 1);
    // The message is the system's text for EFBIG and names the output as it was typed, not a
    // temporary file.
    EXPECT_EQ(result.standardError.toStdString(), "quadrino-convert: out.html: File too large\n");
    EXPECT_EQ(readFile(path("out.html")), "old contents\n");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"out.html", "photo.bmp"}));

    // A new file under the same limit is not created at all.
    const CommandResult fresh = run({"photo.bmp", "-o", "new.html"}, {}, limitFileSize);
    EXPECT_EQ(fresh.exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(path("new.html")));
}

TEST_F(ConvertCommand, ReplacingKeepsPermissionsAndFollowsLinks) {
    write("out.html", "old contents\n");
    // Owner read and write plus group read is mode 0640. A newly created file would usually get
    // other bits, so the check below shows that they were carried over.
    ASSERT_TRUE(QFile::setPermissions(path("out.html"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // The target is a relative name, which is resolved from the folder of the link, so it points
    // to out.html beside it.
    ASSERT_TRUE(QFile::link("out.html", path("link.html")));
    const std::string expected = windowOutput(path("photo.bmp"), Mode::Table, white, false, false);

    const CommandResult result = run({"photo.bmp", "-o", "link.html"});
    ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    // Renaming a new file onto the link's own name would turn the link into a plain file; the link
    // has to survive and the file behind it get the new contents.
    EXPECT_TRUE(QFileInfo(path("link.html")).isSymLink());
    EXPECT_EQ(readFile(path("out.html")), expected);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path("out.html")).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // The three names are photo.bmp, out.html and link.html, so no temporary file is left.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);

    // A device cannot be replaced; it is written in place.
    const CommandResult toNull = run({"photo.bmp", "-o", "/dev/null"});
    EXPECT_EQ(toNull.exitCode, 0) << toNull.standardError.toStdString();
    EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/null")).exists());
}

// ---- help, version and the man page ------------------------------------------------------------

TEST_F(ConvertCommand, HelpNamesEveryOptionOfTheManPageAndVersionTheProject) {
    const CommandResult help = run({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    const std::string helpText = help.standardOutput.toStdString();
    EXPECT_TRUE(helpText.starts_with("Usage: quadrino-convert [OPTIONS] PICTURE...\n"));

    const std::string manPage = readFile(QStringLiteral(QUADRINO_MAN_PAGE));
    // Counted because the loop would pass without checking anything if no option were found, as in
    // the marker text readFile returns for a missing man page. Repeated mentions count too.
    int options = 0;
    for (const std::string& name : manPageOptions(manPage)) {
        EXPECT_NE(helpText.find(name), std::string::npos) << name << " missing from --help";
        ++options;
    }
    EXPECT_GE(options, 14);
    // Each option's description reads the same in both.
    EXPECT_NE(manPage.find("Take the background colour from that pixel."), std::string::npos);
    EXPECT_NE(helpText.find("take the background colour from that pixel"), std::string::npos);

    const CommandResult version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.standardOutput.toStdString(),
              std::string("quadrino-convert ") + QUADRINO_VERSION + "\n");
}

// The commands --help shows are the man page's examples, word for word: the shell's way to the
// clipboard, for pasting into a mail message, with both clipboard tools and the HTML type, without
// which a mail composer would paste the markup as text; and the budget that keeps Gmail from
// clipping the message, which runs as shown.
TEST_F(ConvertCommand, HelpAndManPageShowTheSameExamples) {
    const std::string helpText = run({"--help"}).standardOutput.toStdString();
    std::string manPage = readFile(QStringLiteral(QUADRINO_MAN_PAGE));
    // The erased backslash leaves the hyphen at the same position, so the search goes on from
    // there without a step, and \-\-mode becomes --mode.
    for (auto at = manPage.find("\\-"); at != std::string::npos; at = manPage.find("\\-", at)) {
        manPage.erase(at, 1);
    }

    std::vector<std::string> commands;
    for (std::size_t start = 0, end; start < helpText.size(); start = end + 1) {
        end = helpText.find('\n', start);
        std::string line = helpText.substr(start, end - start);
        // For an empty or blank line find_first_not_of gives npos and the whole line is erased,
        // after which the filter below drops it.
        line.erase(0, line.find_first_not_of(' '));
        // Keeps a line that pipes into another program or begins with the command's name. The
        // usage line begins with "Usage:", so it is passed over.
        if (line.find("| ") == std::string::npos && !line.starts_with("quadrino-convert ")) {
            continue;
        }
        // The commands use single spaces, so two in a row mark the start of the remark.
        if (const auto note = line.find("  "); note != std::string::npos) {
            line.erase(note); // the remark after the command
        }
        commands.push_back(line);
        // The line ends on both sides demand that the command fills a line of the man page, not
        // just part of one.
        EXPECT_NE(manPage.find("\n" + line + "\n"), std::string::npos)
            << line << " is not an example of the man page";
    }
    // Tests the beginning and the end, so the options between them may vary; given a whole
    // command, as with gmail below, it asks for a command ending in exactly that text.
    const auto shown = [&](std::string_view command) {
        return std::ranges::any_of(commands, [&](const std::string& shownCommand) {
            return shownCommand.starts_with("quadrino-convert ") && shownCommand.ends_with(command);
        });
    };
    EXPECT_TRUE(shown("| xclip -selection clipboard -t text/html"));
    EXPECT_TRUE(shown("| wl-copy --type text/html"));

    const std::string gmail = "quadrino-convert --mode compact --max-bytes 95k --preview seen.png "
                              "logo.png";
    ASSERT_TRUE(shown(gmail));
    // The bitmap gets a PNG's name; this works because the contents decide the format, as in the
    // JPEG test.
    ASSERT_TRUE(QFile::copy(path("photo.bmp"), path("logo.png")));
    // Splitting at spaces is enough because the example has no quotes or pipe. The program's name
    // is removed, as runConvert supplies the program itself.
    QStringList words = QString::fromStdString(gmail).split(' ');
    words.removeFirst();
    const CommandResult result = run(words);
    ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    // The k stands for thousands, so the limit is 95000 bytes and not 95 x 1024.
    EXPECT_LE(result.standardOutput.size(), 95000);
    EXPECT_EQ(QImage(path("seen.png")).size(), photoLikeImage().size());
}

} // namespace
} // namespace cli::testing
