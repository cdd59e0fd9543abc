// SPDX-License-Identifier: GPL-2.0-or-later

// Enhanced and Windows metafiles written by the test itself: their natural size and the colours
// of the shapes they draw, and the refusal of damaged ones.
#include "pictures/metafile/ContainedRendering.h"
#include "platform/Exception.h"
#include "platform/PictureFile.h"
#include "tests/pictures/LoadingMessage.h"
#include "tests/pictures/TemporaryFiles.h"
#include "tests/support/MetafileWriter.h"

#include <cstdint>
#include <functional>
#include <string>

#include <QImage>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace pictures::testing {
namespace {

struct MetafileKind {
    const char* name;
    const char* extension;
    std::function<QByteArray(const MetafileShapes&)> write;
};

const MetafileKind kinds[] = {
    {"Enhanced", "emf", writeEnhancedMetafile},
    {"Placeable", "wmf", writePlaceableMetafile},
};

void PrintTo(const MetafileKind& kind, std::ostream* out) {
    *out << kind.name;
}

class Metafile : public ::testing::TestWithParam<MetafileKind> {
protected:
    QString write(const QByteArray& bytes) {
        return m_files.write(QString("picture.") + GetParam().extension, bytes);
    }

    std::string messageOfLoading(const QByteArray& bytes) {
        return testing::messageOfLoading(write(bytes));
    }

private:
    TemporaryFiles m_files;
};

TEST_P(Metafile, IsDrawnAtItsNaturalSizeInItsColours) {
    const MetafileShapes shapes;
    const DecodedPicture graphic = platform::loadPictureFile(write(GetParam().write(shapes)));
    EXPECT_EQ(graphic.format, PictureFormat::Metafile);
    ASSERT_EQ(graphic.image.size(), QSize(100, 50));
    const QImage& image = graphic.image;
    // Inside each shape, away from its edges where anti-aliasing blends.
    EXPECT_EQ(image.pixel(12, 12), shapes.rectangleColor);
    EXPECT_EQ(image.pixel(37, 37), shapes.rectangleColor);
    EXPECT_EQ(image.pixel(70, 25), shapes.ellipseColor);
    // Outside both: nothing drawn. The ellipse's bounding box corner is outside the ellipse.
    EXPECT_EQ(qAlpha(image.pixel(5, 45)), 0);
    EXPECT_EQ(qAlpha(image.pixel(45, 25)), 0);
    EXPECT_EQ(qAlpha(image.pixel(52, 7)), 0);
}

TEST_P(Metafile, NaturalSizeFollowsTheHeader) {
    MetafileShapes shapes;
    shapes.size = QSize(300, 120);
    shapes.rectangle = QRect(200, 60, 50, 50);
    const DecodedPicture graphic = platform::loadPictureFile(write(GetParam().write(shapes)));
    ASSERT_EQ(graphic.image.size(), QSize(300, 120));
    EXPECT_EQ(graphic.image.pixel(225, 85), shapes.rectangleColor);
    EXPECT_EQ(qAlpha(graphic.image.pixel(150, 100)), 0);
}

TEST_P(Metafile, DamagedOnesAreRefused) {
    const QByteArray good = GetParam().write({});
    QByteArray badSignature = good;
    badSignature[std::string(GetParam().extension) == "emf" ? 41 : 1] = 'X';
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"header only", good.left(30)},
        {"cut before the end record", good.chopped(8)},
        {"damaged signature", badSignature},
        {"text", QByteArray(200, 'x')},
    };
    for (const auto& sample : cases) {
        EXPECT_EQ(messageOfLoading(sample.bytes), "Metafile is not valid") << sample.name;
    }
}

// To turn glyph indices back into text, libemf2svg looks the font up in fontconfig and then
// shuts fontconfig down, which aborts the whole program when something still holds fonts from
// it, as Qt does (here: the test).
TEST(EnhancedMetafile, GlyphIndexTextLeavesFontconfigRunningForQt) {
    FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    FcPattern* held = FcFontMatch(nullptr, wanted, &result);
    ASSERT_NE(held, nullptr);

    MetafileShapes shapes;
    shapes.size = QSize(100, 80);
    shapes.text = QStringLiteral("Quadrino");
    shapes.textAt = QPoint(5, 72);
    shapes.glyphIndices = true;
    const TemporaryFiles files;
    const DecodedPicture graphic =
        platform::loadPictureFile(files.write("text.emf", writeEnhancedMetafile(shapes)));
    ASSERT_EQ(graphic.image.size(), QSize(100, 80));
    bool inked = false;
    for (int y = 55; y < 80; ++y) {
        for (int x = 0; x < 100; ++x) {
            inked = inked || qAlpha(graphic.image.pixel(x, y)) > 128;
        }
    }
    EXPECT_TRUE(inked) << "no text below the shapes";
    FcPatternDestroy(held);
    FcPatternDestroy(wanted);
}

// libemf2svg follows the header's description and pixel format offsets without checking them
// against the record; where they point does not change the picture, so a damaged one must not
// be read (AddressSanitizer sees the overrun) and must not lose the picture either.
TEST(EnhancedMetafile, HeaderOffsetsPastTheEndAreNotFollowed) {
    const MetafileShapes shapes;
    const struct {
        const char* name;
        int field;
        std::uint32_t value;
    } cases[] = {
        {"description offset past the end", 64, 0x100000},
        {"description offset at the end of the header", 64, 108},
        {"description longer than the file", 60, 0x7FFFFFFF},
        {"pixel format offset past the end", 92, 0x100000},
    };
    const TemporaryFiles files;
    for (const auto& sample : cases) {
        QByteArray bytes = writeEnhancedMetafile(shapes);
        for (int i = 0; i < 4; ++i) {
            bytes[sample.field + i] = static_cast<char>((sample.value >> (8 * i)) & 0xFF);
        }
        if (sample.field == 92) {
            bytes[88] = 40; // a pixel format descriptor's size
        }
        const DecodedPicture graphic = platform::loadPictureFile(files.write("picture.emf", bytes));
        ASSERT_EQ(graphic.image.size(), shapes.size) << sample.name;
        EXPECT_EQ(graphic.image.pixel(12, 12), shapes.rectangleColor) << sample.name;
        EXPECT_EQ(graphic.image.pixel(70, 25), shapes.ellipseColor) << sample.name;
    }
}

// Where the first enhanced metafile record of the given type starts.
qsizetype recordOfType(const QByteArray& emf, std::uint32_t type) {
    qsizetype at = 0;
    while (le32(emf, at) != type) {
        at += le32(emf, at + 4);
    }
    return at;
}

// Fields inside a record that point outside it: libemf2svg would read past the record (and past
// the file), so the file is refused before it gets there.
TEST(EnhancedMetafile, RecordFieldsOutsideTheirRecordAreRefused) {
    MetafileShapes shapes;
    shapes.text = QStringLiteral("Quadrino");
    const QByteArray good = writeEnhancedMetafile(shapes);
    constexpr std::uint32_t extTextOutW = 84, rectangle = 43;
    const qsizetype text = recordOfType(good, extTextOutW);
    const struct {
        const char* name;
        qsizetype at;
        std::uint32_t value;
    } cases[] = {
        {"text string offset past its record", text + 48, 0x10000},
        {"more characters than the record holds", text + 44, 5000},
        {"advances offset past its record", text + 72, 0x10000},
        {"text record of a rectangle's 24 bytes", recordOfType(good, rectangle), extTextOutW},
    };
    const TemporaryFiles files;
    for (const auto& sample : cases) {
        QByteArray bytes = good;
        put32(bytes, sample.at, sample.value);
        try {
            platform::loadPictureFile(files.write("picture.emf", bytes));
            ADD_FAILURE() << sample.name << " loaded";
        } catch (const platform::Exception& error) {
            EXPECT_STREQ(error.what(), "Metafile is not valid") << sample.name;
        }
    }
}

// libwmf sizes its record buffer by the header's largest-record field; the real largest record
// is measured instead, so a wrong field neither costs gigabytes nor loses the picture.
TEST(PlaceableMetafile, WrongLargestRecordFieldStillDraws) {
    const MetafileShapes shapes;
    constexpr int largestRecordField = 22 + 12;
    const TemporaryFiles files;
    for (const std::uint32_t words : {0u, 3u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        QByteArray bytes = writePlaceableMetafile(shapes);
        for (int i = 0; i < 4; ++i) {
            bytes[largestRecordField + i] = static_cast<char>((words >> (8 * i)) & 0xFF);
        }
        const DecodedPicture graphic = platform::loadPictureFile(files.write("picture.wmf", bytes));
        ASSERT_EQ(graphic.image.size(), shapes.size) << words;
        EXPECT_EQ(graphic.image.pixel(12, 12), shapes.rectangleColor) << words;
        EXPECT_EQ(graphic.image.pixel(70, 25), shapes.ellipseColor) << words;
    }
}

TEST(PlaceableMetafile, WrongChecksumIsRefused) {
    QByteArray bytes = writePlaceableMetafile({});
    bytes[20] = static_cast<char>(bytes[20] ^ 1);
    const TemporaryFiles files;
    try {
        platform::loadPictureFile(files.write("picture.wmf", bytes));
        ADD_FAILURE() << "loaded";
    } catch (const platform::Exception& error) {
        EXPECT_STREQ(error.what(), "Metafile is not valid");
    }
}

// Run by without-wmf-fonts.sh with libwmf's fonts hidden, as on a machine where nobody installed
// them: a good Windows metafile is not called damaged, and enhanced metafiles, which need no fonts,
// still load.
TEST(MetafileWithoutFonts, WindowsMetafilesSayWhatIsMissing) {
    if (qEnvironmentVariableIsEmpty("QUADRINO_WMF_FONTS_HIDDEN")) {
        GTEST_SKIP() << "libwmf's fonts are in place";
    }
    const TemporaryFiles files;
    const auto messageOf = [&](const char* name, const QByteArray& bytes) {
        return messageOfLoading(files.write(name, bytes));
    };
    EXPECT_EQ(messageOf("picture.wmf", writePlaceableMetafile({})), missingFontsMessage);
    EXPECT_EQ(messageOf("damaged.wmf", writePlaceableMetafile({}).chopped(6)),
              "Metafile is not valid");
    EXPECT_EQ(messageOf("picture.emf", writeEnhancedMetafile({})), "(loaded)");
}

// A 2 x 2 bottom-up 24-bit bitmap with a 40-byte header: blue, green / red, white from the top.
QByteArray packedBitmap() {
    QByteArray bytes(40, '\0');
    const auto put32 = [&bytes](int at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    };
    put32(0, 40);
    put32(4, 2);
    put32(8, 2);
    put32(12, 1 | 24 << 16); // planes, bits
    // Rows of 6 bytes padded to 8, blue green red per pixel, the bottom row first.
    bytes.append(QByteArray::fromHex("0000ff"
                                     "ffffff"
                                     "0000"));
    bytes.append(QByteArray::fromHex("ff0000"
                                     "00ff00"
                                     "0000"));
    return bytes;
}

TEST(PlaceableMetafile, WellFormedBitmapRecordLoads) {
    const TemporaryFiles files;
    const DecodedPicture graphic = platform::loadPictureFile(
        files.write("bitmap.wmf",
                    writePlaceableMetafileWithBitmap({80, 60}, packedBitmap(), {20, 10, 40, 40})));
    EXPECT_EQ(graphic.image.size(), QSize(80, 60));
}

// libwmf's bitmap reader trusts the bitmap's header; the first of these sent it into an endless
// loop. (Its SVG device does not draw bitmaps, so what a good one shows is not checked.)
TEST(PlaceableMetafile, BitmapRecordsThatOurDecoderRefusesAreRefused) {
    const QByteArray good = packedBitmap();
    const auto with32 = [](QByteArray bytes, int at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        }
        return bytes;
    };
    // An RLE8 bitmap whose codes only ever repeat pixels, with no end of lines or picture.
    const QByteArray endlessRle = with32(with32(good.left(40), 12, 1 | 8 << 16), 16, 1) +
                                  QByteArray(1024, '\0') + QByteArray(64, '\x01');
    const struct {
        const char* name;
        QByteArray bitmap;
        std::uint16_t colorUsage;
    } cases[] = {
        {"header size 0", with32(good, 0, 0), 0},
        {"wider than its pixels", with32(good, 4, 300), 0},
        {"bit count 7", with32(good, 12, 1 | 7 << 16), 0},
        {"RLE8 that never ends", endlessRle, 0},
        {"header cut short", good.left(20), 0},
        {"palette indices instead of colours", good, 1},
    };
    const TemporaryFiles files;
    for (const auto& sample : cases) {
        const QString path = files.write(
            "bitmap.wmf", writePlaceableMetafileWithBitmap({80, 60}, sample.bitmap, {0, 0, 80, 60},
                                                           sample.colorUsage));
        try {
            platform::loadPictureFile(path);
            ADD_FAILURE() << sample.name << " loaded";
        } catch (const platform::Exception& error) {
            EXPECT_STREQ(error.what(), "Metafile is not valid") << sample.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Metafile, ::testing::ValuesIn(kinds),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pictures::testing
