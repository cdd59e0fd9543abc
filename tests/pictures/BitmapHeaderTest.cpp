// SPDX-License-Identifier: GPL-2.0-or-later

// Bitmap validation and the decoders of our own: each damaged header gives its own reason and the
// user's one message; sizes are checked before anything is allocated.
#include "platform/Exception.h"
#include "platform/PictureFile.h"
#include "tests/pictures/LoadingMessage.h"
#include "tests/pictures/TemporaryFiles.h"
#include "tests/support/BmpWriter.h"

#include <functional>
#include <span>
#include <string>

#include <QImage>

#include <gtest/gtest.h>

namespace pictures::testing {
namespace {

// Feeds bitmaps built in memory to the decoder and checks the reported BitmapProblem or the
// resulting pixels. A BmpPicture describes the image, writeBmp turns it into bytes, and the
// changed() helpers patch those bytes afterwards, so a test can break a header field while the
// rest stays as written. Damaged files come from one table and go through two routes: straight to
// the decoder for the exact reason, and through a temporary file and loadPictureFile for the
// exception text. The remaining tests decode intact pictures at the size limit, with 16-bit
// channels and with indices outside the palette.
QImage decode(const QByteArray& bytes, BitmapProblem& problem) {
    return decodeBitmapBytes(bytes, problem);
}

// Width and height keep the writer's defaults, 5 by 3. Colours run diagonally, so swapped or
// shifted rows show up: pixel (4, 2) has index 6 % 3 = 0, red.
BmpPicture palettePicture() {
    BmpPicture picture;
    picture.bitCount = 8;
    picture.palette = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    picture.pixel = [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 3); };
    return picture;
}

std::string messageOfLoading(const QByteArray& bytes) {
    // Has to outlive the load, since the picture is read from the file it holds.
    const TemporaryFiles files;
    try {
        platform::loadPictureFile(files.write("picture.bmp", bytes));
    } catch (const platform::Exception& error) {
        return error.what();
    }
    // Differs from every error text, so a damaged file that loads fails the comparison instead of
    // passing unnoticed.
    return "(loaded)";
}

struct Damage {
    const char* name;
    // A function rather than ready bytes, so each file is built when its test runs and not during
    // static initialisation.
    std::function<QByteArray()> file;
    BitmapProblem expected;
};

// Takes the picture by value and patches only the finished bytes: the writer has already laid out
// the file, so nothing else is adjusted to match the changed field.
QByteArray changed(BmpPicture picture, const std::function<void(QByteArray&)>& change) {
    QByteArray bytes = writeBmp(picture);
    change(bytes);
    return bytes;
}

QByteArray changed(const std::function<void(QByteArray&)>& change) {
    return changed(palettePicture(), change);
}

// Signed fields are patched as two's complement: 0xFFFFFFFB is -5, 0xFFFFBFFF is -16385, and
// 0x80000000 has no positive counterpart in 32 bits, so negating it there would overflow. The PNG
// bytes need their explicit length of 20 because they contain zeros, at which a plain C string
// would end.
const Damage damages[] = {
    {"Empty", [] { return QByteArray(); }, BitmapProblem::TooShort},
    {"SignatureOnly", [] { return QByteArray("BM"); }, BitmapProblem::TooShort},
    {"PngContents", [] { return QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1", 20); },
     BitmapProblem::NotBitmap},
    {"HeaderSize66", [] { return changed([](QByteArray& b) { put32(b, bmp::infoSize, 66); }); },
     BitmapProblem::UnknownHeaderSize},
    {"HeaderPastEnd", [] { return writeBmp(palettePicture()).left(40); }, BitmapProblem::TooShort},
    {"Planes2", [] { return changed([](QByteArray& b) { put16(b, bmp::planes, 2); }); },
     BitmapProblem::BadPlanes},
    {"BitCount2", [] { return changed([](QByteArray& b) { put16(b, bmp::bitCount, 2); }); },
     BitmapProblem::BadBitCount},
    {"BitCount64", [] { return changed([](QByteArray& b) { put16(b, bmp::bitCount, 64); }); },
     BitmapProblem::BadBitCount},
    {"Jpeg", [] { return changed([](QByteArray& b) { put32(b, bmp::compression, 4); }); },
     BitmapProblem::UnsupportedCompression},
    {"Png", [] { return changed([](QByteArray& b) { put32(b, bmp::compression, 5); }); },
     BitmapProblem::UnsupportedCompression},
    {"Rle4On8Bits", [] { return changed([](QByteArray& b) { put32(b, bmp::compression, 2); }); },
     BitmapProblem::CompressionMismatch},
    {"BitFieldsOn8Bits",
     [] { return changed([](QByteArray& b) { put32(b, bmp::compression, 3); }); },
     BitmapProblem::CompressionMismatch},
    {"WidthZero", [] { return changed([](QByteArray& b) { put32(b, bmp::width, 0); }); },
     BitmapProblem::BadWidth},
    {"WidthNegative",
     [] { return changed([](QByteArray& b) { put32(b, bmp::width, 0xFFFFFFFB); }); },
     BitmapProblem::BadWidth},
    {"HeightZero", [] { return changed([](QByteArray& b) { put32(b, bmp::height, 0); }); },
     BitmapProblem::BadHeight},
    {"Width16385", [] { return changed([](QByteArray& b) { put32(b, bmp::width, 16385); }); },
     BitmapProblem::TooLarge},
    {"HeightMinus16385",
     [] { return changed([](QByteArray& b) { put32(b, bmp::height, 0xFFFFBFFF); }); },
     BitmapProblem::TooLarge},
    {"HeightMostNegative",
     [] { return changed([](QByteArray& b) { put32(b, bmp::height, 0x80000000); }); },
     BitmapProblem::TooLarge},
    {"TopDownRle",
     [] {
         return changed([](QByteArray& b) {
             put32(b, bmp::compression, 1);
             // This is -3, a top-down picture of the usual height, so only its combination with
             // run-length compression is at fault.
             put32(b, bmp::height, 0xFFFFFFFD);
         });
     },
     BitmapProblem::TopDownRle},
    {"ScatteredMask",
     [] {
         BmpPicture picture;
         picture.bitCount = 16;
         // The first mask has two separate runs of bits, 12 to 15 and 0 to 3; the other two are
         // contiguous.
         picture.masks = std::array<std::uint32_t, 3>{0xF00F, 0x00F0, 0x0F00};
         return writeBmp(picture);
     },
     BitmapProblem::BadMasks},
    {"HugePaletteCount",
     [] { return changed([](QByteArray& b) { put32(b, bmp::colorsUsed, 0x12345678); }); },
     BitmapProblem::BadPaletteSize},
    {"PalettePastEnd",
     [] {
         BmpPicture picture = palettePicture();
         picture.width = 1;
         picture.height = 1;
         QByteArray bytes = writeBmp(picture);
         // 200 entries of four bytes would need 800 bytes.
         put32(bytes, bmp::colorsUsed, 200); // fewer than 256, more than the file holds
         return bytes;
     },
     BitmapProblem::PaletteOutsideFile},
    {"PixelOffsetInsideHeader",
     [] { return changed([](QByteArray& b) { put32(b, bmp::pixelOffset, 20); }); },
     BitmapProblem::BadPixelOffset},
    {"PixelOffsetPastEnd",
     [] { return changed([](QByteArray& b) { put32(b, bmp::pixelOffset, 0x7FFFFFFF); }); },
     BitmapProblem::BadPixelOffset},
    {"LastRowCut", [] { return writeBmp(palettePicture()).chopped(1); },
     BitmapProblem::PixelDataTruncated},
    // 16384 x 16384 at 24 bits promises 768 MiB of pixels; the file has a few bytes.
    {"HugePromiseInSmallFile",
     [] {
         BmpPicture picture;
         QByteArray bytes = writeBmp(picture);
         // Both sides are exactly at the limit, so the size check lets them through and the
         // missing pixel data is what gets reported.
         put32(bytes, bmp::width, 16384);
         put32(bytes, bmp::height, 16384);
         bytes.append(QByteArray(1024 - bytes.size(), '\0'));
         return bytes;
     },
     BitmapProblem::PixelDataTruncated},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Damage;
// without it a failure would print raw bytes.
void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.name;
}

class DamagedBitmap : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedBitmap, IsRefusedForItsOwnReasonWithTheBitmapMessage) {
    const QByteArray bytes = GetParam().file();
    // Starts as None, which no row expects, so a refusal that sets no reason fails below.
    BitmapProblem problem = BitmapProblem::None;
    EXPECT_TRUE(decode(bytes, problem).isNull());
    EXPECT_EQ(problem, GetParam().expected)
        << describe(problem) << " instead of " << describe(GetParam().expected);
    EXPECT_EQ(messageOfLoading(bytes), "Bitmap image is not valid");
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, DamagedBitmap, ::testing::ValuesIn(damages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BitmapHeader, ValidWriterOutputLoads) {
    // The table above only means something if the undamaged file is accepted.
    BitmapProblem problem = BitmapProblem::TooShort;
    const QImage image = decode(writeBmp(palettePicture()), problem);
    ASSERT_EQ(problem, BitmapProblem::None) << describe(problem);
    EXPECT_EQ(image.size(), QSize(5, 3));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(4, 2), qRgb(255, 0, 0));
}

TEST(BitmapHeader, LargestBitmapLoadsAndOneMoreIsRefused) {
    BmpPicture picture;
    picture.width = 16384;
    picture.height = 16384;
    picture.bitCount = 1;
    picture.palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    QByteArray bytes = writeBmp(picture);
    // Rows are stored bottom up, and the highest bit of a byte is its leftmost pixel. The 8 skips
    // two palette entries of four bytes each.
    bytes[bmp::afterInfo + 8] = static_cast<char>(0x80); // bottom-left pixel white

    BitmapProblem problem = BitmapProblem::TooShort;
    {
        const QImage image = decode(bytes, problem);
        ASSERT_EQ(problem, BitmapProblem::None) << describe(problem);
        EXPECT_EQ(image.size(), QSize(16384, 16384));
        EXPECT_EQ(image.pixel(0, 16383), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(1, 16383), qRgb(0, 0, 0));
        EXPECT_EQ(image.pixel(16383, 0), qRgb(0, 0, 0));
    }

    // The bytes still hold only 16384 rows, so TooLarge here also shows that the size is checked
    // before the amount of pixel data.
    put32(bytes, bmp::height, 16385);
    EXPECT_TRUE(decode(bytes, problem).isNull());
    EXPECT_EQ(problem, BitmapProblem::TooLarge);
}

TEST(BitmapHeader, TrueColourPictureAboveQtsDefaultAllocationLimitLoads) {
    // 16384 x 4100 at 32 bits a pixel is 262 MiB, past the 256 MiB Qt allows unless told otherwise.
    BmpPicture picture;
    picture.width = 16384;
    picture.height = 4100;
    picture.bitCount = 24;
    QByteArray bytes = writeBmp(picture);
    // No palette precedes the pixels at 24 bits, and each is stored blue first.
    bytes[bmp::afterInfo] = static_cast<char>(0xFF); // bottom-left pixel blue

    BitmapProblem problem = BitmapProblem::TooShort;
    const QImage image = decode(bytes, problem);
    ASSERT_EQ(problem, BitmapProblem::None) << describe(problem);
    EXPECT_EQ(image.size(), QSize(16384, 4100));
    EXPECT_EQ(image.pixel(0, 4099), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(16383, 0), qRgb(0, 0, 0));
}

TEST(BitmapPixels, SixteenBitChannelsSpanTheFullRange) {
    BmpPicture picture;
    picture.width = 4;
    picture.height = 1;
    picture.bitCount = 16;
    const std::uint32_t words[] = {0x7FFF, 0x7C00, 0x0010, 0x0000}; // 5-5-5 without masks
    picture.pixel = [&](int x, int) { return words[x]; };
    BitmapProblem problem = BitmapProblem::None;
    const QImage plain = decode(writeBmp(picture), problem);
    ASSERT_FALSE(plain.isNull()) << describe(problem);
    EXPECT_EQ(plain.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(plain.pixel(1, 0), qRgb(255, 0, 0));
    // 16 * 255 / 31 is 131.6, rounded to 132.
    EXPECT_EQ(plain.pixel(2, 0), qRgb(0, 0, 132)); // 16 of 31
    EXPECT_EQ(plain.pixel(3, 0), qRgb(0, 0, 0));

    // 5-6-5 masks and a 1-bit channel: the top value is always 255.
    picture.masks = std::array<std::uint32_t, 3>{0xF800, 0x07E0, 0x0001};
    const std::uint32_t masked[] = {0xFFFF, 0x07E0, 0x0001, 0x0800};
    picture.pixel = [&](int x, int) { return masked[x]; };
    const QImage image = decode(writeBmp(picture), problem);
    ASSERT_FALSE(image.isNull()) << describe(problem);
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(2, 0), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(3, 0), qRgb(8, 0, 0)); // 1 of 31
}

TEST(BitmapPixels, IndicesPastThePaletteReadAsBlack) {
    BmpPicture picture = palettePicture();
    // 200 fits in eight bits but lies far beyond the three palette entries.
    picture.pixel = [](int x, int) { return x == 0 ? 2u : 200u; };
    BitmapProblem problem = BitmapProblem::None;
    const QImage image = decode(writeBmp(picture), problem);
    ASSERT_FALSE(image.isNull()) << describe(problem);
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
}

} // namespace
} // namespace pictures::testing
