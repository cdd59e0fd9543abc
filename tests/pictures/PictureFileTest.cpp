// SPDX-License-Identifier: GPL-2.0-or-later

// Loading by extension and the messages of files that cannot be loaded, through the one entry
// point the window and the command-line tool use.
#include "platform/PictureFile.h"

#include "tests/pictures/LoadingMessage.h"
#include "tests/pictures/TemporaryFiles.h"
#include "tests/support/BmpWriter.h"
#include "tests/support/MetafileWriter.h"

#include <cstdint>
#include <string>
#include <vector>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

namespace pictures::testing {
namespace {

// One coloured pixel in the last column of the last row, the rest white: a picture decoded upside
// down or with red and blue swapped fails the check of that pixel.
QByteArray smallBitmap() {
    BmpPicture picture;
    picture.width = 3;
    picture.height = 2;
    picture.pixel = [](int x, int y) { return x == 2 && y == 1 ? 0x123456u : 0xFFFFFFu; };
    return writeBmp(picture);
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A failed write marks the test as failed but still returns what was written, because gtest's
    // fatal assertions cannot be used in a function that returns a value.
    if (!writer.write(image)) {
        ADD_FAILURE() << "cannot write " << format << ": " << writer.errorString().toStdString();
    }
    return bytes;
}

QImage iconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so the transparent part must be filled explicitly.
    image.fill(qRgba(0, 0, 0, 0));
    // Only the top left quarter is opaque: for size 16, x and y from 0 to 7.
    for (int y = 0; y < size / 2; ++y) {
        for (int x = 0; x < size / 2; ++x) {
            image.setPixel(x, y, qRgb(0, 128, 255));
        }
    }
    return image;
}

TEST(PictureFile, ExtensionChoosesTheKindWhateverItsCase) {
    const TemporaryFiles files;
    // The last name has two dots: only the part after the final one may decide.
    for (const QString name : {"a.bmp", "b.BMP", "c.Bmp", "archive.tar.bmp"}) {
        const DecodedPicture graphic = platform::loadPictureFile(files.write(name, smallBitmap()));
        EXPECT_EQ(graphic.format, PictureFormat::Bitmap) << name.toStdString();
        EXPECT_EQ(graphic.image.size(), QSize(3, 2));
        EXPECT_EQ(graphic.image.pixel(2, 1), qRgb(0x12, 0x34, 0x56));
        EXPECT_EQ(graphic.image.format(), QImage::Format_RGB32);
    }
    EXPECT_EQ(platform::loadPictureFile(files.write("d.IcO", encoded(iconImage(16), "ico"))).format,
              PictureFormat::Icon);
    // The empty braces take the default shapes, which is enough here since only the format is
    // compared.
    EXPECT_EQ(platform::loadPictureFile(files.write("e.EMF", writeEnhancedMetafile({}))).format,
              PictureFormat::Metafile);
    EXPECT_EQ(platform::loadPictureFile(files.write("f.Wmf", writePlaceableMetafile({}))).format,
              PictureFormat::Metafile);
}

TEST(PictureFile, FailuresCarryTheUsersMessage) {
    const TemporaryFiles files;
    const QString missing = files.path("missing.bmp");
    const QString folder = files.path("folder.bmp");
    // A folder whose name ends in .bmp passes the extension check, so the failure comes from
    // opening it.
    QDir().mkpath(folder);
    // The pixels are left unset because they do not matter: the case only needs PNG data under a
    // .bmp name.
    const QImage png(4, 4, QImage::Format_RGB32);

    // The files are written while this table is initialised, so they exist before the loop starts.
    // The icon cut to 30 bytes keeps its 6-byte header and 16-byte directory entry but only 8
    // bytes of the image.
    const struct {
        const char* name;
        QString path;
        std::string expected;
    } cases[] = {
        // The extension is judged first and shown as typed, even for a file that is not there.
        {"unknown extension", files.path("photo.PnG"), "Unknown picture file extension (.PnG)"},
        {"unknown extension of an existing file", files.write("x.jpeg", smallBitmap()),
         "Unknown picture file extension (.jpeg)"},
        {"no extension", files.write("noextension", smallBitmap()),
         "Unknown picture file extension (.)"},
        {"trailing dot", files.path("name."), "Unknown picture file extension (.)"},
        {"missing file", missing,
         "Cannot open file \"" + missing.toStdString() + "\". No such file or directory"},
        {"folder", folder, "Cannot open file \"" + folder.toStdString() + "\". Is a directory"},
        {"empty bitmap", files.write("empty.bmp", {}), "Bitmap image is not valid"},
        {"PNG named .bmp", files.write("png.bmp", encoded(png, "png")),
         "Bitmap image is not valid"},
        {"bitmap named .ico", files.write("bitmap.ico", smallBitmap()), "Icon image is not valid"},
        {"cut icon", files.write("cut.ico", encoded(iconImage(32), "ico").left(30)),
         "Icon image is not valid"},
        {"bitmap named .emf", files.write("bitmap.emf", smallBitmap()), "Metafile is not valid"},
        {"bitmap named .wmf", files.write("bitmap.wmf", smallBitmap()), "Metafile is not valid"},
    };
    for (const auto& sample : cases) {
        // A non-fatal check, so one wrong message does not hide the cases after it.
        EXPECT_EQ(messageOfLoading(sample.path), sample.expected) << sample.name;
    }
}

TEST(PictureFile, RelativePathsAreReportedInFull) {
    // The working directory belongs to the whole process, so it is saved here and put back before
    // the check and before the temporary folder's object goes out of scope.
    const QString before = QDir::currentPath();
    const TemporaryFiles files;
    ASSERT_TRUE(QDir::setCurrent(files.path("")));
    // The folder "sub" is never created. The expected message holds the absolute path with
    // "sub/.." removed.
    const std::string message = messageOfLoading("sub/../absent.bmp");
    QDir::setCurrent(before);
    EXPECT_EQ(message, "Cannot open file \"" +
                           QDir::cleanPath(files.path("absent.bmp")).toStdString() +
                           "\". No such file or directory");
}

// One icon file holding the images of several single-image icons, in the order given.
QByteArray multiSizeIcon(const std::vector<QByteArray>& icons) {
    // Reads a little-endian word. Without the unsigned char casts a byte of 0x80 or more would be
    // sign-extended and spoil the upper bits.
    const auto u16 = [](const QByteArray& bytes, int at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) |
                                     static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    // The length is given because the text contains zero bytes and would otherwise end at the
    // first one. These are the reserved word and the type, 1 for icons; the count follows as a low
    // and a high byte, so at most 255 icons fit.
    QByteArray directory("\0\0\1\0", 4);
    directory.append(static_cast<char>(icons.size()));
    directory.append('\0');
    QByteArray images;
    // Image data starts after the 6-byte header and one 16-byte entry per icon: with three icons
    // at 54.
    const qsizetype firstImage = 6 + 16 * static_cast<qsizetype>(icons.size());
    for (const QByteArray& icon : icons) {
        // The source's only entry starts at 6 and keeps its image offset 12 bytes further on, so
        // the two halves are at 18 and 20.
        const auto offset = u16(icon, 18) | u16(icon, 20) << 16;
        // The copied entry keeps the image's dimensions and byte count; only its offset is
        // replaced below.
        QByteArray entry = icon.mid(6, 16);
        // Must be computed before this image is appended: the first goes to 54, the second to 54
        // plus the length of the first.
        const auto moved = static_cast<std::uint32_t>(firstImage + images.size());
        for (int i = 0; i < 4; ++i) {
            entry[12 + i] = static_cast<char>((moved >> (8 * i)) & 0xFF);
        }
        directory.append(entry);
        // Takes everything up to the end of the source, which is right only while each source
        // holds a single image.
        images.append(icon.mid(offset));
    }
    return directory + images;
}

TEST(PictureFile, IconOfSeveralSizesShowsTheOneNearestTheStandardSize) {
    QImage small(16, 16, QImage::Format_ARGB32);
    small.fill(qRgb(0, 0, 255));
    QImage standard(32, 32, QImage::Format_ARGB32);
    standard.fill(qRgb(255, 0, 0));
    QImage large(48, 48, QImage::Format_ARGB32);
    large.fill(qRgb(0, 255, 0));
    const TemporaryFiles files;
    // The 32-pixel image is neither the first nor the largest, so a loader that picks either of
    // those fails. Each size has its own colour, which shows that the pixels belong to the chosen
    // entry.
    const DecodedPicture graphic = platform::loadPictureFile(files.write(
        "sizes.ico",
        multiSizeIcon({encoded(small, "ico"), encoded(large, "ico"), encoded(standard, "ico")})));
    EXPECT_EQ(graphic.format, PictureFormat::Icon);
    EXPECT_EQ(graphic.image.size(), QSize(32, 32));
    EXPECT_EQ(graphic.image.pixel(16, 16), qRgb(255, 0, 0));
}

TEST(PictureFile, IconIsShownAtItsSizeWithItsTransparency) {
    const TemporaryFiles files;
    const DecodedPicture graphic =
        platform::loadPictureFile(files.write("icon.ico", encoded(iconImage(16), "ico")));
    EXPECT_EQ(graphic.format, PictureFormat::Icon);
    // A lone 16-pixel image is not scaled up to the standard size.
    EXPECT_EQ(graphic.image.size(), QSize(16, 16));
    // One pixel inside the opaque quarter and one outside it.
    EXPECT_EQ(graphic.image.pixel(2, 3), qRgb(0, 128, 255));
    EXPECT_EQ(qAlpha(graphic.image.pixel(12, 12)), 0);
}

} // namespace
} // namespace pictures::testing
