/*
 * Turns a few shapes, or one packed bitmap, into the bytes of an enhanced or a placeable Windows
 * metafile. Fields are appended to a little-endian buffer, so the order of the calls is the layout
 * of the file. The enhanced writer emits its header first, with the totals zeroed, and patches
 * them once its records exist. The placeable writers build the records first, because the header
 * in front of them states their length. Enhanced records give their size in bytes, the others in
 * 16-bit words, so a change to a record's fields must be matched in its size.
 */
#include "tests/pictures/MetafileWriter.h"

#include <cstdint>

namespace pictures::testing {

namespace {

class LittleEndian {
public:
    // Keeps the low 16 bits and drops the rest, so callers may pass wider values: 0x0300 becomes
    // 00 03.
    void u16(std::uint32_t value) {
        m_bytes.append(static_cast<char>(value & 0xFF));
        m_bytes.append(static_cast<char>((value >> 8) & 0xFF));
    }
    void u32(std::uint32_t value) {
        u16(value & 0xFFFF);
        u16(value >> 16);
    }
    void i32(std::int32_t value) { u32(static_cast<std::uint32_t>(value)); }
    // Negative values become two's complement: -1 is written as FF FF.
    void i16(int value) { u16(static_cast<std::uint32_t>(value) & 0xFFFF); }
    // A reference, not a copy: callers read the current length through it as a field offset and
    // append raw bytes to it.
    QByteArray& bytes() { return m_bytes; }

private:
    QByteArray m_bytes;
};

// COLORREF: red in the low byte.
std::uint32_t colorRef(QRgb color) {
    return static_cast<std::uint32_t>(qRed(color)) |
           static_cast<std::uint32_t>(qGreen(color)) << 8 |
           static_cast<std::uint32_t>(qBlue(color)) << 16;
}

// Windows rectangles exclude their right and bottom edges.
void emfRect(LittleEndian& out, const QRect& r) {
    out.i32(r.left());
    out.i32(r.top());
    // Left plus width, because QRect::right() is one less: the rectangle 10, 10, 30, 30 is written
    // as 10, 10, 40, 40.
    out.i32(r.left() + r.width());
    out.i32(r.top() + r.height());
}

// A font (handle 3), selected, then EMR_EXTTEXTOUTW with the text in UTF-16.
void writeEnhancedText(LittleEndian& out, const MetafileShapes& shapes) {
    constexpr std::uint32_t emrSelectObject = 37, emrSetTextAlign = 22,
                            emrExtCreateFontIndirectW = 82, emrExtTextOutW = 84;
    const QString face = QStringLiteral("DejaVu Sans");
    out.u32(emrExtCreateFontIndirectW);
    // Type and size take 8 bytes, the handle 4 and the font description 92: five 32-bit numbers,
    // eight single bytes and 32 UTF-16 units for the name.
    out.u32(8 + 4 + 92);
    out.u32(3);
    out.i32(-16); // height in pixels, character height
    for (const int field : {0, 0, 0, 400}) {
        out.i32(field); // width, escapement, orientation, weight
    }
    out.u32(0); // italic, underline, strike out, charset
    out.u32(0); // precision, quality, pitch and family
    // The name field has a fixed length, so the rest is filled with zeros, which also end the
    // name.
    for (int i = 0; i < 32; ++i) {
        out.u16(i < face.size() ? face[i].unicode() : 0);
    }
    out.u32(emrSelectObject);
    out.u32(12);
    out.u32(3);
    out.u32(emrSetTextAlign);
    out.u32(12);
    out.u32(0x18); // baseline, left
    const auto characters = static_cast<std::uint32_t>(shapes.text.size());
    // Rounds the text up to a multiple of 4 bytes so that the advances after it stay aligned.
    // Three characters take 6 bytes: (6 + 3) / 4 * 4 = 8.
    const std::uint32_t textBytes = (2 * characters + 3) / 4 * 4;
    out.u32(emrExtTextOutW);
    // 76 bytes of fixed fields, the padded text, then a 4-byte advance per character: three
    // characters give 76 + 8 + 12 = 96.
    out.u32(76 + textBytes + 4 * characters);
    emfRect(out, QRect(QPoint(0, 0), shapes.size));
    out.u32(1); // graphics mode: compatible
    out.u32(0); // x and y scale, unused in that mode
    out.u32(0);
    out.i32(shapes.textAt.x());
    out.i32(shapes.textAt.y());
    out.u32(characters);
    out.u32(76);                             // string offset from the record's start
    out.u32(shapes.glyphIndices ? 0x10 : 0); // options
    emfRect(out, QRect(QPoint(0, 0), shapes.size));
    out.u32(76 + textBytes); // advances
    // Counts units of the padded length, so an odd number of characters is followed by one zero
    // unit.
    for (std::uint32_t i = 0; i < textBytes / 2; ++i) {
        out.u16(i < characters ? shapes.text[static_cast<qsizetype>(i)].unicode() : 0);
    }
    for (std::uint32_t i = 0; i < characters; ++i) {
        out.u32(10);
    }
}

} // namespace

QByteArray writeEnhancedMetafile(const MetafileShapes& shapes) {
    constexpr std::uint32_t emrHeader = 1, emrEof = 14, emrSelectObject = 37,
                            emrCreateBrushIndirect = 39, emrEllipse = 42, emrRectangle = 43;
    constexpr std::uint32_t nullPen = 0x80000008; // stock object
    LittleEndian out;
    // Header: bounds in pixels (inclusive), frame in 0.01 mm at 96 dpi, 1024 x 768 device.
    out.u32(emrHeader);
    out.u32(108);
    out.i32(0);
    out.i32(0);
    out.i32(shapes.size.width() - 1);
    out.i32(shapes.size.height() - 1);
    out.i32(0);
    out.i32(0);
    // An inch is 2540 hundredths of a millimetre. Integer division truncates: 100 pixels give
    // 2645.
    out.i32(shapes.size.width() * 2540 / 96);
    out.i32(shapes.size.height() * 2540 / 96);
    out.u32(0x464D4520);
    out.u32(0x10000);
    // Remembers where the placeholder starts, since the total is known only after the last record.
    const qsizetype bytesField = out.bytes().size();
    out.u32(0); // total bytes, filled in below
    const qsizetype recordsField = out.bytes().size();
    out.u32(0); // records, filled in below
    out.u16(3); // handles
    out.u16(0);
    out.u32(0); // description
    out.u32(0);
    out.u32(0); // palette entries
    out.i32(1024);
    out.i32(768);
    out.i32(271); // device size in millimetres at 96 dpi
    out.i32(203);
    out.u32(0); // pixel format
    out.u32(0);
    out.u32(0); // OpenGL
    out.i32(271000);
    out.i32(203000);

    // Writes two records, creating a solid brush and selecting it. The shape drawn next is filled
    // with it, so each call must come before its shape.
    const auto brush = [&](std::uint32_t handle, QRgb color) {
        out.u32(emrCreateBrushIndirect);
        out.u32(24);
        out.u32(handle);
        out.u32(0); // solid
        out.u32(colorRef(color));
        out.u32(0);
        out.u32(emrSelectObject);
        out.u32(12);
        out.u32(handle);
    };
    // Selected before any shape and never replaced, so both shapes are drawn without an outline.
    out.u32(emrSelectObject);
    out.u32(12);
    out.u32(nullPen);
    brush(1, shapes.rectangleColor);
    out.u32(emrRectangle);
    out.u32(24);
    emfRect(out, shapes.rectangle);
    brush(2, shapes.ellipseColor);
    out.u32(emrEllipse);
    out.u32(24);
    emfRect(out, shapes.ellipse);
    // Header, pen selection, two records for each of the two brushes, two shapes and the end
    // record. Text adds four: font, its selection, alignment and the text itself. Adding a record
    // means changing these counts.
    std::uint32_t records = 9;
    if (!shapes.text.isEmpty()) {
        writeEnhancedText(out, shapes);
        records += 4;
    }
    out.u32(emrEof);
    out.u32(20);
    out.u32(0);
    out.u32(16);
    out.u32(20);

    QByteArray bytes = out.bytes();
    const auto total = static_cast<std::uint32_t>(bytes.size());
    // Overwrites both placeholders, low byte first. The default shapes without text make 260
    // bytes, 0x104, stored as 04 01 00 00.
    for (int i = 0; i < 4; ++i) {
        bytes[bytesField + i] = static_cast<char>((total >> (8 * i)) & 0xFF);
        bytes[recordsField + i] = static_cast<char>((records >> (8 * i)) & 0xFF);
    }
    return bytes;
}

namespace {

QByteArray placeableHeader(QSize size) {
    LittleEndian header;
    header.u32(0x9AC6CDD7);
    header.u16(0);
    header.i16(0);
    header.i16(0);
    header.i16(size.width());
    header.i16(size.height());
    header.u16(96);
    header.u32(0);
    std::uint16_t checksum = 0;
    // The checksum is the XOR of the ten words before it. Going through unsigned char keeps bytes
    // such as 0xD7 from being sign-extended into the high byte. A size of 100 x 50 gives 0x5727.
    for (int word = 0; word < 10; ++word) {
        checksum ^= static_cast<std::uint16_t>(
            static_cast<unsigned char>(header.bytes()[2 * word]) |
            static_cast<unsigned char>(header.bytes()[2 * word + 1]) << 8);
    }
    header.u16(checksum);
    return header.bytes();
}

QByteArray metafileHeader(const QByteArray& records, std::uint32_t largestRecordWords) {
    LittleEndian meta;
    meta.u16(1);      // in memory
    meta.u16(9);      // header words
    meta.u16(0x0300); // version
    // Length in words, counting these 9 but not the placeable header. The records must have an
    // even number of bytes.
    meta.u32(static_cast<std::uint32_t>(9 + records.size() / 2));
    meta.u16(3); // objects
    meta.u32(largestRecordWords);
    meta.u16(0);
    return meta.bytes();
}

} // namespace

QByteArray writePlaceableMetafile(const MetafileShapes& shapes) {
    LittleEndian records;
    // A record's size counts its own two size words and the function word, hence 3 plus the
    // parameters. Parameters are listed in file order, which for these calls is the reverse of the
    // drawing function's arguments.
    const auto record = [&](std::uint16_t function, std::initializer_list<int> words) {
        records.u32(static_cast<std::uint32_t>(3 + words.size()));
        records.u16(function);
        for (const int word : words) {
            records.i16(word);
        }
    };
    // Splits a colour into the two words a record holds: red and green in the first, blue in the
    // second. Pure red gives 0x00FF and 0.
    const auto colorWords = [](QRgb color) {
        const std::uint32_t ref = colorRef(color);
        return std::pair<int, int>(static_cast<int>(ref & 0xFFFF), static_cast<int>(ref >> 16));
    };
    const QSize size = shapes.size;
    record(0x020B, {0, 0});                        // SetWindowOrg(y, x)
    record(0x020C, {size.height(), size.width()}); // SetWindowExt(y, x)
    // Creation records carry no handle: an object takes the lowest free index. The order of the
    // creations therefore decides the numbers selected below.
    record(0x02FA, {5, 0, 0, 0, 0});               // CreatePenIndirect: null pen -> object 0
    record(0x012D, {0});
    const auto [rectLow, rectHigh] = colorWords(shapes.rectangleColor);
    record(0x02FC, {0, rectLow, rectHigh, 0}); // CreateBrushIndirect: solid -> object 1
    record(0x012D, {1});
    const QRect r = shapes.rectangle;
    // Bottom, right, top, left, with the far edges exclusive: the default rectangle gives 40, 40,
    // 10, 10.
    record(0x041B, {r.top() + r.height(), r.left() + r.width(), r.top(), r.left()});
    const auto [ellipseLow, ellipseHigh] = colorWords(shapes.ellipseColor);
    record(0x02FC, {0, ellipseLow, ellipseHigh, 0}); // object 2
    record(0x012D, {2});
    const QRect e = shapes.ellipse;
    record(0x0418, {e.top() + e.height(), e.left() + e.width(), e.top(), e.left()});
    record(0x0000, {});

    // The largest record is the pen's, 3 + 5 = 8 words. A longer record added above would have to
    // raise this number.
    return placeableHeader(shapes.size) + metafileHeader(records.bytes(), 8) + records.bytes();
}

QByteArray writePlaceableMetafileWithBitmap(QSize size, const QByteArray& packedBitmap,
                                            QRect destination, std::uint16_t colorUsage) {
    QByteArray bitmap = packedBitmap;
    // Record sizes are counted in words, so an odd bitmap gets one padding byte.
    if (bitmap.size() % 2 != 0) {
        bitmap.append('\0');
    }
    LittleEndian records;
    records.u32(5);
    records.u16(0x020B); // SetWindowOrg(y, x)
    records.i16(0);
    records.i16(0);
    records.u32(5);
    records.u16(0x020C); // SetWindowExt(y, x)
    records.i16(size.height());
    records.i16(size.width());
    // Three words of size and function, then eleven of parameters: two for the raster operation,
    // one for the colour usage and four for each rectangle. A 41-byte bitmap, padded to 42, gives
    // 3 + 11 + 21 = 35.
    const auto stretchWords = static_cast<std::uint32_t>(3 + 11 + bitmap.size() / 2);
    records.u32(stretchWords);
    records.u16(0x0F43);     // StretchDIB
    records.u32(0x00CC0020); // SRCCOPY
    records.u16(colorUsage);
    // Input under 12 bytes ends before the info header's width and height are complete, so the
    // source rectangle becomes 1 x 1 instead of reading past the end.
    const int bitmapWidth = static_cast<int>(packedBitmap.size() >= 12 ? packedBitmap[4] : 1);
    const int bitmapHeight = static_cast<int>(packedBitmap.size() >= 12 ? packedBitmap[8] : 1);
    records.i16(bitmapHeight); // source rectangle: the whole bitmap
    records.i16(bitmapWidth);
    records.i16(0);
    records.i16(0);
    records.i16(destination.height());
    records.i16(destination.width());
    records.i16(destination.top());
    records.i16(destination.left());
    records.bytes().append(bitmap);
    records.u32(3);
    records.u16(0x0000);
    // The bitmap's record has at least 14 words against 5 and 3 for the others, so it is the
    // largest.
    return placeableHeader(size) + metafileHeader(records.bytes(), stretchWords) + records.bytes();
}

} // namespace pictures::testing
