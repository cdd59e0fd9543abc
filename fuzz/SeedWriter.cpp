// SPDX-License-Identifier: GPL-2.0-or-later

// Writes the seed corpora of the harnesses into a folder, one subfolder per harness:
//   fuzz_seed_writer OUTPUT_DIR
// Each seed is a small valid file that exercises one feature of its format (text, paths, embedded
// bitmaps, transparency, several images), so that mutations start from inside the decoders rather
// than at their first check. The BMP seeds come from bmpsuite and are copied by fuzz/run.sh.
#include "tests/support/GifWriter.h"
#include "tests/support/LittleEndian.h"
#include "tests/support/MetafileWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>

namespace {

using pictures::testing::EnhancedMetafile;
using pictures::testing::LittleEndian;
using pictures::testing::utf16;
using pictures::testing::WindowsMetafile;

// Every metafile seed is 64 x 48 pixels with room for 8 objects.
constexpr QSize seedSize(64, 48);
constexpr std::uint16_t seedObjects = 8;

// A 4 x 2 bottom-up 24-bit DIB: BITMAPINFOHEADER and pixels, for the metafiles' bitmap records.
QByteArray smallDib() {
    // The header is 40 bytes and a positive height of 2 makes the rows bottom-up. A row is 4 x 3 =
    // 12 bytes, already a multiple of 4, so it needs no padding: 40 + 24 = 64 bytes in all. A
    // width that is not a multiple of 4 would need padding bytes after each row.
    LittleEndian out;
    out.u32(40).i32(4).i32(2).u16(1).u16(24).u32(0).u32(0).i32(2835).i32(2835).u32(0).u32(0);
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 4; ++x) {
            // DIB pixels are stored blue, green, red. The factors keep every sample within a byte:
            // x = 3 in row 1 gives 180, 200, 75.
            out.u8(x * 60).u8(row * 200).u8(255 - x * 60);
        }
    }
    return out.data();
}

// The 16 bytes of a RECTL, the form in which enhanced metafile records carry bounds and clipping
// rectangles.
LittleEndian rectangle(int left, int top, int right, int bottom) {
    LittleEndian out;
    out.i32(left).i32(top).i32(right).i32(bottom);
    return out;
}

// The font is created under handle 1 and selected before the text record, because text is drawn
// with whatever the device context holds at that point.
QByteArray enhancedMetafileWithText() {
    // The description holds two strings, each ended by a NUL, with one more NUL after the pair.
    // QStringLiteral takes its length from the literal's array, so the embedded NULs are kept.
    EnhancedMetafile emf(seedSize, seedObjects, QStringLiteral("Quadrino\u0000seed\u0000\u0000"));
    LittleEndian font; // EMR_EXTCREATEFONTINDIRECTW: handle, LOGFONTW
    // The negative height asks for a character height of 16 rather than a cell height. Weight 700
    // is bold and the first byte after it turns italics on.
    font.u32(1).i32(-16).i32(0).i32(0).i32(0).i32(700).u8(1).u8(0).u8(0).u8(0);
    font.u8(0).u8(0).u8(0).u8(0).bytes(utf16("DejaVu Sans")).padTo(4);
    // A LOGFONTW is 92 bytes: 28 of numbers and flags, then a face name of fixed width, 32 UTF-16
    // units. The zeros fill up that name, and the 4 is the handle in front of the structure.
    while (font.size() < 4 + 92) {
        font.u8(0);
    }
    emf.record(82, font.data());
    emf.record(37, LittleEndian().u32(1).data());        // EMR_SELECTOBJECT
    // Colours in metafile records have red in the lowest byte, so 0x0000FF is red and not blue.
    emf.record(24, LittleEndian().u32(0x0000FF).data()); // EMR_SETTEXTCOLOR
    emf.record(18, LittleEndian().u32(1).data());        // EMR_SETBKMODE transparent
    emf.record(22, LittleEndian().u32(0x18).data());     // EMR_SETTEXTALIGN baseline
    const QByteArray text = utf16("Hi!");
    LittleEndian out; // EMR_EXTTEXTOUTW
    out.bytes(rectangle(0, 0, 63, 47).data()).u32(1).f32(1).f32(1);
    // Offsets count from the start of the record, including its 8 bytes of type and size. The
    // fixed part is 8 + 68 = 76 bytes, so the string starts at 76; its 6 bytes end at 82 and are
    // padded to 84, where the three advance widths begin. Changing the text's length means
    // recomputing the 84 and the number of advances.
    out.i32(4).i32(30).u32(3).u32(76).u32(0).bytes(rectangle(0, 0, 63, 47).data()).u32(84);
    out.bytes(text).padTo(4).u32(9).u32(9).u32(9);
    emf.record(84, out.data());
    return emf.finish();
}

// Covers both ways to draw a shape: records that carry all their points, and a path built up by
// several records. The pen (handle 1) and brush (handle 2) are selected before the state is saved,
// so they still apply after it is restored.
QByteArray enhancedMetafileWithPaths() {
    EnhancedMetafile emf(seedSize, seedObjects);
    emf.record(38, LittleEndian().u32(1).u32(0).i32(2).i32(0).u32(0x00AA00).data()); // pen
    emf.record(37, LittleEndian().u32(1).data());
    emf.record(39, LittleEndian().u32(2).u32(0).u32(0x3366CC).u32(0).data()); // brush
    emf.record(37, LittleEndian().u32(2).data());
    emf.record(33, {}); // EMR_SAVEDC
    // A shear with an offset: x' = x + 2 and y' = 0.2x + y + 3. The polygon's corner (40, 5) lands
    // on (42, 16).
    emf.record(35, LittleEndian().f32(1).f32(0.2F).f32(0).f32(1).f32(2).f32(3).data()); // xform
    LittleEndian polygon; // EMR_POLYGON16
    polygon.bytes(rectangle(2, 2, 40, 30).data()).u32(4);
    polygon.i16(2).i16(2).i16(40).i16(5).i16(30).i16(30).i16(5).i16(20);
    emf.record(86, polygon.data());
    // -1 restores the most recently saved state. This drops the shear, so the path and the
    // polyline below use plain coordinates.
    emf.record(34, LittleEndian().i32(-1).data());         // EMR_RESTOREDC
    // Between the begin and end records, moves and lines are collected instead of drawn. Closing
    // the figure joins (50, 10) back to (10, 40), and only the stroke-and-fill record paints the
    // triangle.
    emf.record(59, {});                                    // EMR_BEGINPATH
    emf.record(27, LittleEndian().i32(10).i32(40).data()); // EMR_MOVETOEX
    emf.record(54, LittleEndian().i32(60).i32(44).data()); // EMR_LINETO
    emf.record(54, LittleEndian().i32(50).i32(10).data());
    emf.record(61, {});                               // EMR_CLOSEFIGURE
    emf.record(60, {});                               // EMR_ENDPATH
    // The bounds enclose the path's three points: x from 10 to 60, y from 10 to 44.
    emf.record(63, rectangle(10, 10, 60, 44).data()); // EMR_STROKEANDFILLPATH
    LittleEndian polyline;                            // EMR_POLYLINE16
    polyline.bytes(rectangle(0, 0, 63, 47).data()).u32(3).i16(0).i16(47).i16(32).i16(0).i16(63);
    polyline.i16(47);
    emf.record(87, polyline.data());
    return emf.finish();
}

QByteArray enhancedMetafileWithBitmap() {
    EnhancedMetafile emf(seedSize, seedObjects);
    const QByteArray dib = smallDib();
    LittleEndian out; // EMR_STRETCHDIBITS: the header and the pixels follow the fixed part
    out.bytes(rectangle(0, 0, 63, 47).data());
    // Destination corner (4, 4), source corner (0, 0), source size 4 x 2. The destination size, 56
    // x 40, comes only at the end of the fixed part.
    out.i32(4).i32(4).i32(0).i32(0).i32(4).i32(2);
    // Offset and size of the header, then of the pixels. The fixed part is 8 + 72 = 80 bytes, so
    // the header starts at 80 and the pixels at 80 + 40 = 120. The pixel size is 64 - 40 = 24.
    out.u32(80).u32(40).u32(120).u32(static_cast<std::uint32_t>(dib.size() - 40));
    out.u32(0).u32(0x00CC0020).i32(56).i32(40);
    out.bytes(dib);
    emf.record(81, out.data());
    return emf.finish();
}

// Maps the drawing's coordinates onto the seed's size, so it comes before any drawing record.
// Windows metafile records store a call's arguments last to first: y before x, and height 48
// before width 64.
void windowOf64By48(WindowsMetafile& wmf) {
    wmf.record(0x020B, LittleEndian().i16(0).i16(0).data());   // SetWindowOrg
    wmf.record(0x020C, LittleEndian().i16(48).i16(64).data()); // SetWindowExt
}

QByteArray metafileWithText() {
    // Creation records here name no handle. An object takes the lowest free slot, so the font
    // becomes object 0, the number that the select and delete records use.
    WindowsMetafile wmf(seedSize, seedObjects);
    windowOf64By48(wmf);
    LittleEndian font; // CreateFontIndirect
    // The 16-bit LOGFONT has five words and eight bytes, then a face name of variable length. The
    // second byte turns underlining on. The name and its NUL make 12 bytes, an even number, as a
    // record counted in 16-bit words needs.
    font.i16(-14).i16(0).i16(0).i16(0).i16(400).u8(0).u8(1).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
    font.bytes("Nimbus Sans").u8(0);
    wmf.record(0x02FB, font.data());
    wmf.record(0x012D, LittleEndian().u16(0).data());                              // SelectObject
    wmf.record(0x0209, LittleEndian().u16(0x00FF).u16(0x0000).data());             // SetTextColor
    wmf.record(0x0102, LittleEndian().u16(1).data());                              // SetBkMode
    wmf.record(0x012E, LittleEndian().u16(0x18).data());                           // SetTextAlign
    // The string sits between its length and the position, y first. An odd length would need a
    // padding byte; "Text" has four characters and needs none.
    wmf.record(0x0521, LittleEndian().i16(4).bytes("Text").i16(30).i16(4).data()); // TextOut
    LittleEndian extText; // ExtTextOut with a clipping rectangle and spacing
    // Position y = 40, x = 4, then three characters. Option 0x0004 is the clipping flag, and the
    // rectangle follows in left, top, right, bottom order. The zero after "abc" pads the string to
    // whole words, so that the three advances start on a word.
    extText.i16(40).i16(4).i16(3).u16(0x0004).i16(0).i16(0).i16(64).i16(48).bytes("abc").u8(0);
    extText.i16(8).i16(8).i16(8);
    wmf.record(0x0A32, extText.data());
    wmf.record(0x01F0, LittleEndian().u16(0).data()); // DeleteObject
    return wmf.finish();
}

// The pen takes object slot 0 and the brush slot 1, in order of creation. Swapping the two
// creation records would swap the numbers that the select records mean.
QByteArray metafileWithShapes() {
    WindowsMetafile wmf(seedSize, seedObjects);
    windowOf64By48(wmf);
    wmf.record(0x02FA, LittleEndian().u16(0).i16(3).i16(0).u16(0x8800).u16(0x0000).data()); // pen
    wmf.record(0x012D, LittleEndian().u16(0).data());
    // Style 2 is a hatched brush and the last word picks the hatch. The colour is split low word
    // first: 0x00CC and 0x0066 make red 0xCC, green 0, blue 0x66.
    wmf.record(0x02FC, LittleEndian().u16(2).u16(0x00CC).u16(0x0066).u16(3).data()); // hatch
    wmf.record(0x012D, LittleEndian().u16(1).data());
    // Point lists keep x before y, unlike the single coordinates of other records. After the count
    // of 4 come (2, 2), (60, 4), (50, 44) and (4, 40).
    wmf.record(0x0324, LittleEndian()
                           .i16(4)
                           .i16(2)
                           .i16(2)
                           .i16(60)
                           .i16(4)
                           .i16(50)
                           .i16(44)
                           .i16(4)
                           .i16(40)
                           .data()); // Polygon
    wmf.record(0x0325, LittleEndian().i16(3).i16(0).i16(0).i16(32).i16(47).i16(63).i16(0).data());
    LittleEndian polyPolygon; // two triangles
    // The number of polygons, then the point count of each, then the points of all in one run. The
    // counts must add up to the points that follow: 3 + 3 = 6.
    polyPolygon.i16(2).i16(3).i16(3).i16(5).i16(5).i16(15).i16(5).i16(10).i16(15);
    polyPolygon.i16(30).i16(30).i16(40).i16(30).i16(35).i16(40);
    wmf.record(0x0538, polyPolygon.data());
    wmf.record(0x0817, LittleEndian()
                           .i16(40)
                           .i16(60)
                           .i16(10)
                           .i16(30)
                           .i16(20)
                           .i16(30)
                           .i16(20)
                           .i16(60)
                           .data()); // Arc
    // A rounded rectangle, its arguments last to first: corner size 6 x 6, bottom 46, right 62,
    // top 30, left 34.
    wmf.record(0x061C, LittleEndian().i16(6).i16(6).i16(46).i16(62).i16(30).i16(34).data());
    wmf.record(0x0214, LittleEndian().i16(10).i16(10).data()); // MoveTo
    wmf.record(0x0213, LittleEndian().i16(40).i16(60).data()); // LineTo
    return wmf.finish();
}

QByteArray metafileWithBitmap() {
    WindowsMetafile wmf(seedSize, seedObjects);
    windowOf64By48(wmf);
    LittleEndian out; // StretchDIB
    // The arguments run backwards from the raster operation: source height 2 and width 4, source
    // corner, destination height 40 and width 56, destination corner (4, 4). There are no offsets
    // as in the enhanced record; the bitmap directly follows these 22 bytes.
    out.u32(0x00CC0020).u16(0).i16(2).i16(4).i16(0).i16(0).i16(40).i16(56).i16(4).i16(4);
    out.bytes(smallDib());
    wmf.record(0x0F43, out.data());
    return wmf.finish();
}

// A quality of -1 leaves the choice to Qt's writer for the format. If Qt has no writer for it, the
// result is empty, which writeSeed reports as a failure.
QByteArray encoded(const QImage& image, const char* format, int quality = -1,
                   bool progressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// A picture with edges, a gradient and a half-transparent corner, in the requested format.
QImage testImage(int width, int height, QImage::Format format) {
    // Painting is done in ARGB32 and converted at the end, because QPainter cannot paint on
    // indexed images and some callers ask for one.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(200, 30, 30));
    gradient.setColorAt(1, QColor(30, 30, 200, 120));
    // The fill stops at three quarters of the height, so the area beneath it stays transparent.
    // The second colour's alpha of 120 also gives partly transparent pixels.
    painter.fillRect(0, 0, width, height * 3 / 4, gradient);
    painter.setBrush(Qt::green);
    painter.drawEllipse(width / 4, height / 4, width / 2, height / 2);
    painter.end();
    return image.convertToFormat(format);
}

// An icon file holding the given single-image icons' images, each with its own directory entry.
QByteArray iconOfSeveral(std::initializer_list<QByteArray> icons) {
    LittleEndian out;
    out.u16(0).u16(1).u16(static_cast<std::uint32_t>(icons.size()));
    QByteArray images;
    // The first image follows the 6-byte header and one 16-byte entry per icon: with three icons,
    // at 6 + 48 = 54.
    auto offset = static_cast<std::uint32_t>(6 + 16 * icons.size());
    for (const QByteArray& icon : icons) {
        const auto at = [&](int i) { return static_cast<unsigned char>(icon[i]); };
        // In a file with one image, bytes 18 to 21 hold the image's offset. Each icon given must
        // therefore have at least 22 bytes. The cast to unsigned char above keeps bytes over 127
        // from becoming negative.
        const std::uint32_t imageOffset = at(18) | at(19) << 8 | at(20) << 16 | at(21) << 24;
        const QByteArray image = icon.mid(imageOffset);
        // The first 12 bytes of the entry (dimensions, depth, data size) stay true for the new
        // file; only the offset has to be rewritten.
        out.bytes(icon.mid(6, 12)).u32(offset);
        images.append(image);
        offset += static_cast<std::uint32_t>(image.size());
    }
    return out.data() + images;
}

// An icon whose one image is a PNG stream, as Windows Vista's large icons are stored.
QByteArray iconHoldingPng() {
    const QByteArray png = encoded(testImage(32, 32, QImage::Format_ARGB32), "png");
    LittleEndian out;
    // Header and single entry take 6 + 16 = 22 bytes, which is the offset written below. The
    // entry's 32 x 32 must match the size of the picture encoded above.
    out.u16(0).u16(1).u16(1).u8(32).u8(32).u8(0).u8(0).u16(1).u16(32);
    out.u32(static_cast<std::uint32_t>(png.size())).u32(22).bytes(png);
    return out.data();
}

bool writeSeed(const QString& folder, const QString& name, const QByteArray& bytes) {
    QDir().mkpath(folder);
    QFile file(folder + u'/' + name);
    // The order matters: empty bytes are refused before the file is opened, so a failed encoding
    // leaves no empty seed behind. A folder that could not be made shows up as a failure to open.
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "fuzz_seed_writer: cannot write %s\n", qPrintable(file.fileName()));
        return false;
    }
    return true;
}

} // namespace

// Netpbm files of every kind, written out by hand: Qt writes only the raw P4 to P6 at maxval 255,
// while the decoder's interesting paths are the plain forms, other maxvals, 16-bit samples,
// comments, PAM's tuple types and streams of several images.
std::vector<std::pair<QString, QByteArray>> netpbmSeeds() {
    QByteArray sixteenBit("P6\n2 2\n65535\n");
    QByteArray pamAlpha("P7\nWIDTH 3\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n");
    // 2 x 2 pixels of three 16-bit samples, 3 x 2 of four 8-bit ones: 24 bytes each. Every
    // other alpha sample is 0, a hole.
    for (int i = 0; i < 24; ++i) {
        // The product goes up to 851 and the cast keeps its low byte, 83 for that last one.
        sixteenBit += static_cast<char>(i * 37);
        // Alpha is every fourth byte: i = 3, 11 and 19 give 0, while 7, 15 and 23 give 200. Pixels
        // 0, 2 and 4 are thus the holes.
        pamAlpha += static_cast<char>(i % 4 != 3 ? i * 11 : i % 8 == 3 ? 0 : 200);
    }
    // Raw seeds state their length, since a zero sample would otherwise end the string early. It
    // must be updated with the contents: raw.pgm is 11 header bytes and 6 samples, 17.
    return {
        {"plain.pbm", "P1\n# a comment\n5 3\n10101\n0 1 0 1 0\n11100\n"},
        {"plain.pgm", "P2\n4 2\n1000\n0 250 500 1000\n999 1 333 667\n"},
        {"plain.ppm", "P3 2 2 15 0 0 0 15 15 15 7 8 9 15 0 7\n"},
        {"raw.pbm", QByteArray("P4\n11 2\n\xAA\xE0\x55\x20", 12)},
        {"raw.pgm", QByteArray("P5 3 2 255\n\x00\x40\x80\xC0\xFF\x10", 17)},
        {"raw.ppm", QByteArray("P6\n1 2\n255\n\xFF\x00\x00\x00\x80\xFF", 17)},
        {"sixteen.ppm", sixteenBit},
        {"rgba.pam", pamAlpha},
        {"gray-alpha.pam",
         QByteArray("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 2\nMAXVAL 65535\nTUPLTYPE GRAYSCALE_ALPHA\n"
                    "ENDHDR\n\x80\x00\x00\x01\xFF\xFF\x00\x00",
                    81)},
        {"bw.pam", QByteArray("P7\nWIDTH 3\nHEIGHT 1\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\n"
                              "ENDHDR\n\x00\x01\x00",
                              70)},
        {"stream.pgm", "P2 1 1 9 4\nP2 1 1 9 5\n"},
    };
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_writer OUTPUT_DIR\n");
        return 2;
    }
    // Must be set before the application object is constructed, which is when Qt loads its
    // platform plugin. The offscreen one needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString root = QString::fromLocal8Bit(argv[1]);
    bool ok = true;
    const auto seed = [&](const char* target, const QString& name, const QByteArray& bytes) {
        // writeSeed stands before "&& ok" so that it still runs after an earlier failure: one bad
        // seed does not stop the rest, but the exit code remembers it.
        ok = writeSeed(root + u'/' + QString::fromLatin1(target), name, bytes) && ok;
    };

    pictures::testing::MetafileShapes shapes;
    const QByteArray emfShapes = pictures::testing::writeEnhancedMetafile(shapes);
    const QByteArray wmfShapes = pictures::testing::writePlaceableMetafile(shapes);
    // The contents harness returns as soon as the bytes are told to be a metafile, so there these
    // seeds exercise the recognition and not the drawing.
    for (const char* target : {"emf", "contents"}) {
        seed(target, "shapes.emf", emfShapes);
    }
    seed("emf", "text.emf", enhancedMetafileWithText());
    pictures::testing::MetafileShapes lettered;
    lettered.text = QStringLiteral("Fuzz");
    seed("emf", "characters.emf", pictures::testing::writeEnhancedMetafile(lettered));
    // The same object is written again with its text unchanged, so the two seeds differ only in
    // this setting.
    lettered.glyphIndices = true;
    seed("emf", "glyphs.emf", pictures::testing::writeEnhancedMetafile(lettered));
    seed("emf", "paths.emf", enhancedMetafileWithPaths());
    seed("emf", "bitmap.emf", enhancedMetafileWithBitmap());
    for (const char* target : {"wmf", "contents"}) {
        seed(target, "shapes.wmf", wmfShapes);
    }
    seed("wmf", "text.wmf", metafileWithText());
    seed("wmf", "paths.wmf", metafileWithShapes());
    seed("wmf", "bitmap.wmf", metafileWithBitmap());

    const QByteArray icon16 = encoded(testImage(16, 16, QImage::Format_ARGB32), "ico");
    const QByteArray icon32 = encoded(testImage(32, 32, QImage::Format_ARGB32), "ico");
    const QByteArray icon48 = encoded(testImage(48, 48, QImage::Format_RGB32), "ico");
    seed("icon", "16.ico", icon16);
    seed("icon", "48-opaque.ico", icon48);
    // The largest image is in the middle, so a reader that simply takes the first or last entry
    // ends up with another one.
    seed("icon", "sizes.ico", iconOfSeveral({icon16, icon48, icon32}));
    seed("icon", "png.ico", iconHoldingPng());
    seed("contents", "32.ico", icon32);

    seed("contents", "rgb.png", encoded(testImage(24, 16, QImage::Format_RGB32), "png"));
    seed("contents", "alpha.png", encoded(testImage(24, 16, QImage::Format_ARGB32), "png"));
    seed("contents", "indexed.png", encoded(testImage(24, 16, QImage::Format_Indexed8), "png"));
    seed("contents", "gray.png", encoded(testImage(24, 16, QImage::Format_Grayscale8), "png"));
    seed("contents", "deep.png", encoded(testImage(12, 8, QImage::Format_RGBA64), "png"));
    seed("contents", "mono.png", encoded(testImage(24, 16, QImage::Format_Mono), "png"));
    seed("contents", "baseline.jpg", encoded(testImage(24, 16, QImage::Format_RGB32), "jpeg", 90));
    seed("contents", "progressive.jpg",
         encoded(testImage(24, 16, QImage::Format_RGB32), "jpeg", 50, true));
    seed("contents", "gray.jpg", encoded(testImage(16, 16, QImage::Format_Grayscale8), "jpeg"));
    const std::vector<QRgb> palette{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                                    qRgb(255, 255, 255)};
    std::vector<int> indices;
    for (int i = 0; i < 6 * 5; ++i) {
        // The remainder keeps each index within the four palette entries. The first row comes out
        // as 0, 2, 0, 3, 1, 3.
        indices.push_back((i * 7 / 3) % 4);
    }
    seed("contents", "opaque.gif", pictures::testing::gifOf(6, 5, palette, indices, std::nullopt));
    // Same pixels as the opaque file, but index 3, the white entry, is now transparent: the first
    // row has holes at x = 3 and x = 5.
    seed("contents", "holes.gif", pictures::testing::gifOf(6, 5, palette, indices, 3));
    for (const auto& [name, bytes] : netpbmSeeds()) {
        seed("netpbm", name, bytes);
        seed("contents", name, bytes);
    }
    seed("contents", "alpha.webp", encoded(testImage(24, 16, QImage::Format_ARGB32), "webp"));
    // At quality 100 Qt's WebP writer switches to lossless coding, a different bitstream from the
    // lossy one.
    seed("contents", "lossless.webp",
         encoded(testImage(24, 16, QImage::Format_RGB32), "webp", 100));
    seed("contents", "alpha.tiff", encoded(testImage(24, 16, QImage::Format_ARGB32), "tiff"));
    seed("contents", "indexed.tiff", encoded(testImage(24, 16, QImage::Format_Indexed8), "tiff"));
    return ok ? 0 : 1;
}
