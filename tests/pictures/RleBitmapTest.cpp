// SPDX-License-Identifier: GPL-2.0-or-later

// RLE8 and RLE4 bitmaps: runs, literals, deltas and the end of the bitmap; codes that reach past
// the end of their row, as writers that encode the padded row produce them; streams that leave
// the picture or stop short.
#include "tests/pictures/LoadingMessage.h"
#include "tests/support/BmpWriter.h"
#include "tests/support/RleWriter.h"

#include <span>
#include <string>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pictures::testing {
namespace {

QImage decode(const QByteArray& bytes, BitmapProblem& problem) {
    return decodeBitmapBytes(bytes, problem);
}

const QRgb red = qRgb(255, 0, 0);
const QRgb green = qRgb(0, 255, 0);
const QRgb blue = qRgb(0, 0, 255);

// An RLE8 picture of width x 2 pixels in red, green and blue; the codes follow the palette.
QByteArray rle8(const QByteArray& codes, int width = 4) {
    BmpPicture picture;
    picture.width = width;
    picture.height = 2;
    picture.bitCount = 8;
    picture.palette = {red, green, blue};
    QByteArray bytes = writeBmp(picture);
    bytes.truncate(bmp::afterInfo + 12);
    put32(bytes, bmp::compression, 1);
    bytes.append(codes);
    return bytes;
}

// Rows of (x, y) colours from the top, for comparing a decoded picture with what it should be.
void expectRows(const QImage& image, const std::vector<std::vector<QRgb>>& rows, const char* name) {
    ASSERT_EQ(image.height(), static_cast<int>(rows.size())) << name;
    for (int y = 0; y < image.height(); ++y) {
        ASSERT_EQ(image.width(), static_cast<int>(rows[y].size())) << name;
        for (int x = 0; x < image.width(); ++x) {
            EXPECT_EQ(image.pixel(x, y), rows[y][x]) << name << " at " << x << "," << y;
        }
    }
}

TEST(RleBitmap, CodesDrawAndSkippedPixelsTakeTheFirstPaletteEntry) {
    // Bottom row: a run, then a delta over one pixel and the end of the line, so two pixels are
    // never written. Top row: a literal of three, then the end of the bitmap leaves the fourth.
    const QByteArray codes("\x02\x01"                 // two pixels of colour 1
                           "\x00\x02\x01\x00"         // delta: one right
                           "\x00\x00"                 // end of line
                           "\x00\x03\x02\x01\x02\x00" // literal 2,1,2 (padded)
                           "\x00\x01",                // end of bitmap
                           16);
    BitmapProblem problem = BitmapProblem::None;
    const QImage image = decode(rle8(codes), problem);
    ASSERT_FALSE(image.isNull()) << describe(problem);
    expectRows(image, {{blue, green, blue, red}, {green, green, red, red}}, "codes");
}

TEST(RleBitmap, PixelsPastTheRowEndAreDroppedAndTheNextRowDecodes) {
    // Three pixels wide, so rows are padded to four: the shapes ImageMagick writes, and longer
    // overruns no writer pads to, which browsers clip all the same.
    const struct {
        const char* name;
        QByteArray codes;
        std::vector<std::vector<QRgb>> rows;
    } cases[] = {
        {"run into the padding",
         QByteArray("\x04\x01\x00\x00"
                    "\x03\x02\x00\x01",
                    8),
         {{blue, blue, blue}, {green, green, green}}},
        {"run wholly in the padding",
         QByteArray("\x03\x01\x01\x02\x00\x00"
                    "\x03\x02\x00\x01",
                    10),
         {{blue, blue, blue}, {green, green, green}}},
        {"literal into the padding",
         QByteArray("\x00\x04\x01\x02\x01\x00\x00\x00"
                    "\x03\x02\x00\x01",
                    12),
         {{blue, blue, blue}, {green, blue, green}}},
        {"literal of odd length past the padding keeps its pad byte",
         QByteArray("\x00\x07\x02\x01\x02\x01\x01\x01\x01\x00\x00\x00"
                    "\x01\x01\x02\x02\x00\x01",
                    18),
         {{green, blue, blue}, {blue, green, blue}}},
        {"codes after an overrun stay off the row until its end",
         QByteArray("\x05\x01\x02\x02\x00\x03\x02\x02\x02\x00\x00\x00"
                    "\x03\x00\x00\x01",
                    16),
         {{red, red, red}, {green, green, green}}},
        {"delta into the padding, then up a row",
         QByteArray("\x03\x01\x00\x02\x01\x01\x02\x02\x00\x00\x00\x01", 12),
         {{red, red, red}, {green, green, green}}},
    };
    for (const auto& sample : cases) {
        BitmapProblem problem = BitmapProblem::None;
        const QImage image = decode(rle8(sample.codes, 3), problem);
        ASSERT_FALSE(image.isNull()) << sample.name << ": " << describe(problem);
        expectRows(image, sample.rows, sample.name);
    }
}

TEST(RleBitmap, CodesThatLeaveThePictureOrStopShortAreRefused) {
    const struct {
        const char* name;
        QByteArray codes;
        BitmapProblem expected;
    } cases[] = {
        // Three pixels wide: the padded row ends at four.
        {"delta past the padded row", QByteArray("\x00\x02\x05\x00\x00\x01", 6),
         BitmapProblem::BadRle},
        {"delta up a row after a run past the padding",
         QByteArray("\x06\x01\x00\x02\x00\x01\x00\x01", 8), BitmapProblem::BadRle},
        {"delta past the top", QByteArray("\x00\x02\x00\x03\x00\x01", 6), BitmapProblem::BadRle},
        {"rows past the top", QByteArray("\x00\x00\x00\x00\x00\x00\x01\x01\x00\x01", 10),
         BitmapProblem::BadRle},
        {"run above the top row", QByteArray("\x00\x00\x00\x00\x01\x01\x00\x01", 8),
         BitmapProblem::BadRle},
        {"literal above the top row",
         QByteArray("\x00\x02\x00\x02\x00\x03\x01\x01\x01\x00\x00\x01", 12), BitmapProblem::BadRle},
        {"no end of bitmap", QByteArray("\x02\x01", 2), BitmapProblem::RleTruncated},
        {"literal cut short", QByteArray("\x00\x04\x01\x01", 4), BitmapProblem::RleTruncated},
        {"delta cut short", QByteArray("\x00\x02\x01", 3), BitmapProblem::RleTruncated},
    };
    for (const auto& sample : cases) {
        BitmapProblem problem = BitmapProblem::None;
        EXPECT_TRUE(decode(rle8(sample.codes, 3), problem).isNull()) << sample.name;
        EXPECT_EQ(problem, sample.expected) << sample.name << ": " << describe(problem);
    }
}

// Sixteen colours, and rows whose ends give every shape of code at the row's end: a literal
// running on into the padding, a run of palette entry 0 that the padding lengthens, a run that
// stops at the end before a run of padding, and pairs.
BmpPicture patternPicture(int width, int bitCount) {
    BmpPicture picture;
    picture.width = width;
    picture.height = 4;
    picture.bitCount = bitCount;
    for (int i = 0; i < 16; ++i) {
        picture.palette.push_back(qRgb(i * 16, 255 - i * 8, (i * 77) % 256));
    }
    picture.pixel = [width](int x, int y) -> std::uint32_t {
        switch (y) {
        case 0:
            return static_cast<std::uint32_t>((x * 7) % 15 + 1);
        case 1:
            return x >= width - 2 ? 0 : static_cast<std::uint32_t>(x % 3 + 4);
        case 2:
            return 9;
        default:
            return x / 2 % 2 == 0 ? 11 : 12;
        }
    };
    return picture;
}

TEST(RleBitmap, EncodedRowByRowItEqualsItsUncompressedTwin) {
    for (const int bitCount : {8, 4}) {
        for (const int width : {1, 2, 3, 5, 8, 70}) {
            const BmpPicture picture = patternPicture(width, bitCount);
            const std::string name =
                "RLE" + std::to_string(bitCount) + " " + std::to_string(width) + " pixels wide";
            BitmapProblem problem = BitmapProblem::None;
            const QImage twin = decode(writeBmp(picture), problem);
            ASSERT_FALSE(twin.isNull()) << name << ": " << describe(problem);
            for (const int encodedWidth : {width, paddedWidth(width, bitCount)}) {
                const QImage image = decode(writeRleBmp(picture, encodedWidth), problem);
                ASSERT_FALSE(image.isNull())
                    << name << ", encoded at " << encodedWidth << ": " << describe(problem);
                EXPECT_TRUE(image == twin) << name << ", encoded at " << encodedWidth;
            }
        }
    }
}

// ImageMagick writes RLE8 only (asked for 16 colours or fewer it still writes 8 bits a pixel).
class ImageMagickRle : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"magick", "convert"}) {
            m_program = QStandardPaths::findExecutable(name);
            if (!m_program.isEmpty()) {
                break;
            }
        }
        if (m_program.isEmpty()) {
            GTEST_SKIP() << "ImageMagick is not installed (scripts/install-deps.sh installs it)";
        }
        ASSERT_TRUE(m_dir.isValid());
    }

    // Runs ImageMagick with arguments in the temporary folder; empty when it succeeded.
    std::string run(const QStringList& arguments) const {
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        // One thread: ctest runs tests side by side, and ImageMagick's thread pool only waits.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("MAGICK_THREAD_LIMIT", "1");
        process.setProcessEnvironment(environment);
        process.start(m_program, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            return "ImageMagick " + arguments.join(' ').toStdString() +
                   " failed: " + process.readAll().toStdString();
        }
        return {};
    }

    QByteArray read(const QString& name) const {
        QFile file(m_dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString m_program;
    QTemporaryDir m_dir;
};

TEST_F(ImageMagickRle, RoseLoadsWithThePixelsImageMagickEncoded) {
    // The rose is 70 x 46; narrower crops give every amount of row padding, 68 none. One run of
    // ImageMagick writes the picture three ways: RLE8, uncompressed and as plain pixels.
    for (const int width : {70, 1, 2, 3, 5, 68}) {
        const std::string name = "rose " + std::to_string(width) + " pixels wide";
        ASSERT_EQ(run({"rose:", "-crop", QString("%1x46+0+0").arg(width), "+repage", "-type",
                       "Palette", "-compress", "RLE", "-write", "BMP3:rle.bmp", "-compress", "None",
                       "-write", "BMP3:plain.bmp", "PPM:picture.ppm"}),
                  "")
            << name;
        const QByteArray rle = read("rle.bmp");
        const QByteArray plain = read("plain.bmp");
        // Guards against a test that passes without compression.
        ASSERT_GT(rle.size(), bmp::compression + 4) << name;
        ASSERT_EQ(rle[bmp::compression], 1) << name << ": ImageMagick did not write RLE8";
        ASSERT_GT(plain.size(), bmp::compression + 4) << name;
        ASSERT_EQ(plain[bmp::compression], 0) << name;

        BitmapProblem problem = BitmapProblem::None;
        const QImage image = decode(rle, problem);
        ASSERT_FALSE(image.isNull()) << name << ": " << describe(problem);
        const QImage pixels =
            QImage(m_dir.filePath("picture.ppm")).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(pixels.isNull()) << name;
        EXPECT_TRUE(image == pixels) << name << ": differs from the picture ImageMagick encoded";
        const QImage twin = decode(plain, problem);
        ASSERT_FALSE(twin.isNull()) << name << ": " << describe(problem);
        EXPECT_TRUE(image == twin) << name << ": differs from the uncompressed twin";
    }
}

TEST_F(ImageMagickRle, RoseLoadsAsImageMagickDecodesIt) {
    // The picture that was refused: ImageMagick reads its own file back with the same pixels.
    // It does not at every width (1 and 2 pixels wide, its reader leaves the top row or rows at
    // palette entry 0), so the crops above are compared with what it encoded instead.
    ASSERT_EQ(run({"rose:", "-type", "Palette", "-compress", "RLE", "BMP3:rose.bmp"}), "");
    ASSERT_EQ(run({"rose.bmp", "PPM:decoded.ppm"}), "");
    BitmapProblem problem = BitmapProblem::None;
    const QImage image = decode(read("rose.bmp"), problem);
    ASSERT_FALSE(image.isNull()) << describe(problem);
    EXPECT_EQ(image.size(), QSize(70, 46));
    EXPECT_TRUE(image ==
                QImage(m_dir.filePath("decoded.ppm")).convertToFormat(QImage::Format_RGB32));
}

} // namespace
} // namespace pictures::testing
