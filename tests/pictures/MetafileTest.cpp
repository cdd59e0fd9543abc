// Enhanced and Windows metafiles written by the test itself: their natural size and the colours
// of the shapes they draw, and the refusal of damaged ones.
#include "pictures/ContainedRendering.h"
#include "pictures/PictureError.h"
#include "pictures/PictureFile.h"
#include "tests/pictures/MetafileWriter.h"
#include "tests/pictures/TemporaryFiles.h"

#include <functional>
#include <string>

#include <QImage>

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
        try {
            loadPictureFile(write(bytes));
        } catch (const PictureError& error) {
            return error.what();
        }
        return "(loaded)";
    }

private:
    TemporaryFiles m_files;
};

TEST_P(Metafile, IsDrawnAtItsNaturalSizeInItsColours) {
    const MetafileShapes shapes;
    const Graphic graphic = loadPictureFile(write(GetParam().write(shapes)));
    EXPECT_EQ(graphic.kind, GraphicKind::Metafile);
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
    const Graphic graphic = loadPictureFile(write(GetParam().write(shapes)));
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

TEST(PlaceableMetafile, WrongChecksumIsRefused) {
    QByteArray bytes = writePlaceableMetafile({});
    bytes[20] = static_cast<char>(bytes[20] ^ 1);
    const TemporaryFiles files;
    try {
        loadPictureFile(files.write("picture.wmf", bytes));
        ADD_FAILURE() << "loaded";
    } catch (const PictureError& error) {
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
    const auto messageOf = [&](const char* name, const QByteArray& bytes) -> std::string {
        try {
            loadPictureFile(files.write(name, bytes));
        } catch (const PictureError& error) {
            return error.what();
        }
        return "(loaded)";
    };
    EXPECT_EQ(messageOf("picture.wmf", writePlaceableMetafile({})), missingFontsMessage);
    EXPECT_EQ(messageOf("damaged.wmf", writePlaceableMetafile({}).chopped(6)),
              "Metafile is not valid");
    EXPECT_EQ(messageOf("picture.emf", writeEnhancedMetafile({})), "(loaded)");
}

INSTANTIATE_TEST_SUITE_P(Kinds, Metafile, ::testing::ValuesIn(kinds),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pictures::testing
