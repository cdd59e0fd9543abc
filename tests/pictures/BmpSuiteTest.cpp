// SPDX-License-Identifier: GPL-2.0-or-later

// Every file of the bmpsuite collection: good files load and equal their reference pixel for
// pixel, questionable files load correctly or are refused, bad files never crash and are refused
// unless what they hold is safe to show.
#include "pictures/DecodedPicture.h"
#include "platform/Exception.h"
#include "platform/PictureFile.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

namespace pictures {
namespace {

const QString suiteDir = QStringLiteral(QUADRINO_TESTDATA_DIR "/bmpsuite");

struct SuiteFile {
    QString relativePath;   // e.g. "g/pal1.bmp"
    QStringList references; // reference PNG names; empty when none is listed
};

std::map<QString, QStringList> readReferences() {
    std::map<QString, QStringList> references;
    QFile list(suiteDir + "/references.tsv");
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return references;
    }
    while (!list.atEnd()) {
        const QStringList fields = QString::fromUtf8(list.readLine()).trimmed().split('\t');
        if (fields.size() != 2) {
            continue;
        }
        QStringList names = fields[1].split(' ', Qt::SkipEmptyParts);
        names.removeAll("-");
        references[fields[0]] = names;
    }
    return references;
}

// Every BMP on disk, not only those listed, so a file missing from the list is still exercised.
std::vector<SuiteFile> suiteFiles() {
    const auto references = readReferences();
    std::vector<SuiteFile> files;
    for (const QString folder : {"g", "q", "b"}) {
        const QStringList names = QDir(suiteDir + "/" + folder).entryList({"*.bmp"}, QDir::Files);
        for (const QString& name : names) {
            const QString relative = folder + "/" + name;
            const auto found = references.find(relative);
            files.push_back({relative, found == references.end() ? QStringList() : found->second});
        }
    }
    return files;
}

// Counts the pixels whose colour channels differ. A reference twice as tall or as wide as the
// picture shows it stretched for display, so every other row or column is compared. Where both
// are fully transparent nothing is shown, and some references drop the hidden colour (store
// black), so those pixels are not compared.
qint64 differingPixels(const QImage& picture, const QImage& reference, int tolerance) {
    const int xStep = reference.width() == 2 * picture.width() ? 2 : 1;
    const int yStep = reference.height() == 2 * picture.height() ? 2 : 1;
    if (reference.width() != picture.width() * xStep ||
        reference.height() != picture.height() * yStep) {
        return -1;
    }
    qint64 differing = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb ours = picture.pixel(x, y);
            const QRgb theirs = reference.pixel(x * xStep, y * yStep);
            if (qAlpha(ours) == 0 && qAlpha(theirs) == 0) {
                continue;
            }
            if (std::abs(qRed(ours) - qRed(theirs)) > tolerance ||
                std::abs(qGreen(ours) - qGreen(theirs)) > tolerance ||
                std::abs(qBlue(ours) - qBlue(theirs)) > tolerance) {
                ++differing;
            }
        }
    }
    return differing;
}

// Empty when the picture equals one of the references; otherwise what each comparison found.
std::string matchReferences(const QImage& picture, const QStringList& references, int tolerance) {
    std::string mismatches;
    for (const QString& name : references) {
        const QImage reference = QImage(suiteDir + "/reference/" + name);
        if (reference.isNull()) {
            mismatches += QString(" %1: cannot be read;").arg(name).toStdString();
            continue;
        }
        const qint64 differing = differingPixels(picture, reference, tolerance);
        if (differing == 0) {
            return {};
        }
        mismatches +=
            differing < 0
                ? QString(" %1: other size;").arg(name).toStdString()
                : QString(" %1: %2 pixels differ;").arg(name).arg(differing).toStdString();
    }
    return mismatches;
}

void PrintTo(const SuiteFile& file, std::ostream* out) {
    *out << file.relativePath.toStdString();
}

class BmpSuite : public ::testing::TestWithParam<SuiteFile> {};

TEST_P(BmpSuite, LoadsAsItsFolderDemands) {
    const SuiteFile& file = GetParam();
    const char folder = file.relativePath.at(0).toLatin1();
    DecodedPicture graphic;
    std::string failure;
    try {
        graphic = platform::loadPictureFile(suiteDir + "/" + file.relativePath);
    } catch (const platform::Exception& error) {
        failure = error.what();
    }

    if (!failure.empty()) {
        EXPECT_NE(folder, 'g') << "a good file is refused: " << failure;
        EXPECT_EQ(failure, "Bitmap image is not valid");
        return;
    }
    EXPECT_EQ(graphic.format, PictureFormat::Bitmap);
    EXPECT_TRUE(graphic.image.format() == QImage::Format_RGB32 ||
                graphic.image.format() == QImage::Format_ARGB32)
        << graphic.image.format();
    if (file.references.isEmpty()) {
        // Only a bad file may have no reference; loading it is allowed when nothing is unsafe,
        // which is all a test without a reference can check (and ASan watches).
        EXPECT_EQ(folder, 'b') << "no reference for a file that loads";
        return;
    }
    // Good files match exactly. Questionable ones may be off by one level: rgb32-111110 stores
    // 11-bit channels whose reference values no rounding rule reproduces (1690 of 2047 is 210.53
    // and shown as 210, 1722 is 214.51 and shown as 215).
    const int tolerance = folder == 'g' ? 0 : 1;
    const std::string mismatches = matchReferences(graphic.image, file.references, tolerance);
    EXPECT_TRUE(mismatches.empty()) << "loaded but matches no reference:" << mismatches;
}

std::string testName(const ::testing::TestParamInfo<SuiteFile>& info) {
    std::string name = info.param.relativePath.chopped(4).toStdString();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, BmpSuite, ::testing::ValuesIn(suiteFiles()), testName);

TEST(BmpSuiteFolder, EveryListedFileIsThere) {
    // A misplaced folder would otherwise pass by testing nothing. Good files must also have
    // their references; a questionable one may name a reference that is not shipped.
    const auto references = readReferences();
    ASSERT_FALSE(references.empty());
    for (const auto& [relativePath, names] : references) {
        EXPECT_TRUE(QFile::exists(suiteDir + "/" + relativePath)) << relativePath.toStdString();
        if (!relativePath.startsWith("g/")) {
            continue;
        }
        EXPECT_FALSE(names.isEmpty()) << relativePath.toStdString();
        for (const QString& name : names) {
            EXPECT_TRUE(QFile::exists(suiteDir + "/reference/" + name)) << name.toStdString();
        }
    }
}

} // namespace
} // namespace pictures
