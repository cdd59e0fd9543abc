// SPDX-License-Identifier: GPL-2.0-or-later

// Metafiles drawn through the renderer process: the same pixels as drawing them here, and every
// renderer that crashes, hangs, overruns a limit or answers with anything but the picture asked
// for gives "Metafile is not valid", in time and without leaving a process or descriptor behind.
#include "pictures/metafile/ContainedRendering.h"

#include "pictures/metafile/renderer/MetafileRendering.h"
#include "platform/PictureFile.h"
#include "tests/pictures/LoadingMessage.h"
#include "tests/pictures/StandInRun.h"
#include "tests/pictures/TemporaryFiles.h"
#include "tests/support/MetafileWriter.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

namespace pictures::testing {
namespace {

using namespace std::chrono_literals;

std::span<const unsigned char> bytesOf(const QByteArray& bytes) {
    return {reinterpret_cast<const unsigned char*>(bytes.data()),
            static_cast<std::size_t>(bytes.size())};
}

class ContainedRendering : public ::testing::Test {
protected:
    void TearDown() override { setMetafileRendererPath(QUADRINO_METAFILE_RENDERER); }

    TemporaryFiles m_files;
};

TEST_F(ContainedRendering, GivesThePixelsOfDrawingInProcess) {
    MetafileShapes shapes;
    shapes.size = QSize(301, 123);
    shapes.rectangle = QRect(7, 9, 180, 100);
    shapes.rectangleColor = qRgb(12, 200, 90);
    shapes.ellipse = QRect(150, 3, 140, 117);
    const struct {
        const char* name;
        MetafileKind kind;
        QByteArray bytes;
    } cases[] = {
        {"enhanced", MetafileKind::Enhanced, writeEnhancedMetafile(shapes)},
        {"placeable", MetafileKind::Placeable, writePlaceableMetafile(shapes)},
    };
    for (const auto& sample : cases) {
        const QImage here = renderMetafileHere(sample.kind, bytesOf(sample.bytes));
        const QImage contained = renderMetafileContained(sample.kind, bytesOf(sample.bytes));
        ASSERT_FALSE(here.isNull()) << sample.name;
        EXPECT_EQ(contained.format(), QImage::Format_ARGB32) << sample.name;
        EXPECT_EQ(contained, here) << sample.name;
        // The picture is the caller's own: changing it neither fails nor reaches anyone else.
        QImage changed = contained;
        changed.setPixel(0, 0, qRgb(1, 2, 3));
        EXPECT_EQ(changed.pixel(0, 0), qRgb(1, 2, 3)) << sample.name;
        EXPECT_EQ(contained, here) << sample.name;
    }
}

TEST_F(ContainedRendering, TheLargestPictureComesBackWithinTheLimits) {
    // 16384 x 16384 pixels are a gigabyte: the renderer's address-space limit must leave room
    // for them, and the pages past the first ones must arrive too.
    MetafileShapes shapes;
    shapes.size = QSize(16384, 16384);
    shapes.rectangle = QRect(16000, 16100, 300, 200);
    shapes.ellipse = QRect(0, 0, 200, 200);
    const QByteArray metafile = writeEnhancedMetafile(shapes);
    const QImage image = renderMetafileContained(MetafileKind::Enhanced, bytesOf(metafile));
    ASSERT_EQ(image.size(), shapes.size);
    EXPECT_EQ(image.pixel(16150, 16200), shapes.rectangleColor);
    EXPECT_EQ(image.pixel(100, 100), shapes.ellipseColor);
    EXPECT_EQ(qAlpha(image.pixel(8000, 8000)), 0);
}

TEST_F(ContainedRendering, AFaultyRendererMeansAnInvalidMetafile) {
    const QString emf = m_files.write("shapes.emf", writeEnhancedMetafile({}));
    const QString wmf = m_files.write("shapes.wmf", writePlaceableMetafile({}));
    const struct {
        const char* name;
        const char* renderer;
    } cases[] = {
        {"crashes", QUADRINO_RENDERER_THAT_ABORTS},
        {"sleeps forever", QUADRINO_RENDERER_THAT_SLEEPS},
        {"spins forever", QUADRINO_RENDERER_THAT_SPINS},
        {"fails", QUADRINO_RENDERER_THAT_FAILS},
        {"claims success without drawing", QUADRINO_RENDERER_THAT_DRAWS_NOTHING},
        {"returns a wrong mark", QUADRINO_RENDERER_WITH_A_WRONG_MARK},
        {"returns another size", QUADRINO_RENDERER_WITH_ANOTHER_SIZE},
    };
    // The renderer's wall-clock limit, and room for a loaded machine.
    constexpr auto limit = 5s + 2s;
    const int descriptorsBefore = openDescriptors();
    for (const auto& sample : cases) {
        setMetafileRendererPath(sample.renderer);
        for (const QString& path : {emf, wmf}) {
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(messageOfLoading(path), "Metafile is not valid") << sample.name;
            EXPECT_LT(std::chrono::steady_clock::now() - start, limit) << sample.name;
            EXPECT_FALSE(hasChildren()) << sample.name;
            EXPECT_EQ(openDescriptors(), descriptorsBefore) << sample.name;
            if (std::string(sample.name).ends_with("forever")) {
                break; // one slow case per renderer is enough
            }
        }
    }
}

TEST_F(ContainedRendering, AMissingRendererIsReportedAsSuch) {
    const QString renderer = m_files.path("absent-renderer");
    setMetafileRendererPath(renderer);
    EXPECT_EQ(messageOfLoading(m_files.write("shapes.emf", writeEnhancedMetafile({}))),
              "Cannot start the metafile renderer \"" + renderer.toStdString() +
                  "\". No such file or directory");
    EXPECT_FALSE(hasChildren());
}

TEST_F(ContainedRendering, ADamagedFileNeverReachesTheRenderer) {
    // Our own header checks refuse it first, so even a renderer that cannot start is not asked.
    setMetafileRendererPath(m_files.path("absent-renderer"));
    EXPECT_EQ(messageOfLoading(m_files.write("cut.wmf", writePlaceableMetafile({}).chopped(6))),
              "Metafile is not valid");
}

} // namespace
} // namespace pictures::testing
