// SPDX-License-Identifier: GPL-2.0-or-later

// Every input that ever crashed, hung or exhausted memory in a fuzzer (fuzz/regressions/TARGET/)
// goes once more through the function its fuzzer calls: it must load or be refused with the
// message the user sees for its kind, in this build's sanitizers and without libFuzzer.
#include "pictures/PictureContents.h"
#include "pictures/PictureError.h"
#include "platform/Exception.h"
#include "platform/PictureFile.h"
#include "tests/pictures/TemporaryFiles.h"
#include "tests/support/StreamedComparison.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <string_view>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace pictures::testing {
namespace {

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QStringList regressionsOf(const char* target) {
    const QDir folder(QStringLiteral(QUADRINO_FUZZ_REGRESSIONS_DIR "/") + target);
    EXPECT_TRUE(folder.exists()) << folder.path().toStdString();
    QStringList paths;
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        paths.append(folder.filePath(name));
    }
    return paths;
}

// The window's loaders by extension: the same decoders as the bitmap, icon, enhanced and
// Windows metafile fuzzers, reached as the open dialog reaches them.
struct FileTarget {
    const char* target;
    const char* extension;
    const char* refusal;
};

void PrintTo(const FileTarget& kind, std::ostream* out) {
    *out << kind.target;
}

class FileRegression : public ::testing::TestWithParam<FileTarget> {};

TEST_P(FileRegression, LoadsOrIsRefusedWithItsKindsMessage) {
    const FileTarget& kind = GetParam();
    const TemporaryFiles files;
    const QStringList regressions = regressionsOf(kind.target);
    if (regressions.isEmpty()) {
        GTEST_SKIP() << "no regression inputs for " << kind.target;
    }
    for (const QString& path : regressions) {
        SCOPED_TRACE(path.toStdString());
        const QString copy =
            files.write(QStringLiteral("input.") + kind.extension, contentsOf(path));
        try {
            const DecodedPicture graphic = platform::loadPictureFile(copy);
            EXPECT_FALSE(graphic.image.isNull());
        } catch (const platform::Exception& error) {
            EXPECT_STREQ(error.what(), kind.refusal);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FileRegression,
                         ::testing::Values(FileTarget{"bitmap", "bmp", "Bitmap image is not valid"},
                                           FileTarget{"icon", "ico", "Icon image is not valid"},
                                           FileTarget{"emf", "emf", "Metafile is not valid"},
                                           FileTarget{"wmf", "wmf", "Metafile is not valid"}),
                         [](const auto& info) { return std::string(info.param.target); });

// quadrino-convert's content-detected path and the beginnings of the messages it may give. The
// Netpbm harness calls the reader this path dispatches Netpbm files to, which refuses anything
// else as an unknown format, so its inputs replay here as well.
class ContentsRegression : public ::testing::TestWithParam<const char*> {};

TEST_P(ContentsRegression, DecodesOrIsRefusedWithAKnownMessage) {
    constexpr std::array refusals = {
        std::string_view("Unknown picture format"),
        std::string_view("Bitmap image is not valid ("),
        std::string_view("PNG image is not valid"),
        std::string_view("GIF image is not valid"),
        std::string_view("JPEG image is not valid"),
        std::string_view("WebP image is not valid"),
        std::string_view("TIFF image is not valid"),
        std::string_view("PBM image is not valid ("),
        std::string_view("PGM image is not valid ("),
        std::string_view("PPM image is not valid ("),
        std::string_view("PAM image is not valid ("),
        std::string_view("Icon image is not valid ("),
        std::string_view("Metafile is not valid"),
        std::string_view("Picture too large ("),
    };
    const QStringList regressions = regressionsOf(GetParam());
    if (regressions.isEmpty()) {
        GTEST_SKIP() << "no regression inputs for " << GetParam();
    }
    for (const QString& path : regressions) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray bytes = contentsOf(path);
        try {
            const DecodedPicture picture =
                decodePictureContents({reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<std::size_t>(bytes.size())});
            EXPECT_TRUE(picture.image.format() == QImage::Format_RGB32 ||
                        picture.image.format() == QImage::Format_ARGB32);
        } catch (const PictureError& error) {
            const std::string_view message = error.what();
            EXPECT_TRUE(std::any_of(refusals.begin(), refusals.end(), [&](std::string_view start) {
                return message.starts_with(start);
            })) << message;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, ContentsRegression, ::testing::Values("contents", "netpbm"),
                         [](const auto& info) { return std::string(info.param); });

// The command line's streamed readers and the whole-picture decoder agree on every input that
// once set them apart, or that set the comparison itself wrong.
class StreamedRegression : public ::testing::TestWithParam<const char*> {};

TEST_P(StreamedRegression, StreamedAndWholeDecodingAgree) {
    const QStringList regressions = regressionsOf(GetParam());
    if (regressions.isEmpty()) {
        GTEST_SKIP() << "no regression inputs for " << GetParam();
    }
    for (const QString& path : regressions) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray bytes = contentsOf(path);
        EXPECT_EQ(fuzzing::streamedDifference({reinterpret_cast<const unsigned char*>(bytes.data()),
                                               static_cast<std::size_t>(bytes.size())}),
                  "");
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, StreamedRegression,
                         ::testing::Values("streamed_bitmap", "streamed"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace pictures::testing
