// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/support/MetafileWriter.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace pictures::testing {

// Builds enhanced and Windows metafiles record by record, with totals that are known only once the
// last record is in. EnhancedMetafile writes its header first and patches it in finish(), while
// WindowsMetafile collects records apart and puts its headers in front. The write functions at the
// end feed these builders, which pad and count each record. Call finish() once and last, since it
// appends an end record each time.
EnhancedMetafile::EnhancedMetafile(QSize size, std::uint16_t handles, const QString& description) {
    const QByteArray text = utf16(description);
    m_out.u32(1).u32(0); // EMR_HEADER, its size below
    // Bounds in pixels (inclusive), frame in 0.01 mm at 96 dpi.
    m_out.i32(0).i32(0).i32(size.width() - 1).i32(size.height() - 1);
    // The division truncates: a width of 100 pixels gives 254000 / 96 = 2645 hundredths of a
    // millimetre.
    m_out.i32(0).i32(0).i32(size.width() * 2540 / 96).i32(size.height() * 2540 / 96);
    m_out.u32(0x464D4520).u32(0x10000).u32(0).u32(0); // signature, version; bytes, records below
    m_out.u16(handles).u16(0);
    // The length counts UTF-16 units, not bytes. The fixed part of the header is 108 bytes long,
    // so the description starts there; without one the offset is 0.
    m_out.u32(static_cast<std::uint32_t>(description.size())).u32(text.isEmpty() ? 0 : 108);
    // No palette; a 1024 x 768 device of 271 x 203 mm; no pixel format, no OpenGL.
    m_out.u32(0).i32(1024).i32(768).i32(271).i32(203);
    m_out.u32(0).u32(0).u32(0).i32(271000).i32(203000);
    m_out.bytes(text).padTo(4);
    // This has to come before any record, while the size is still that of the header alone. A
    // description of 3 units takes 6 bytes, padded to 8, and gives 116.
    m_out.patch32(4, static_cast<std::uint32_t>(m_out.size()));
    // The header counts as a record itself.
    m_records = 1;
}

void EnhancedMetafile::record(std::uint32_t type, const QByteArray& parameters) {
    LittleEndian body;
    // The parameters are padded apart because the size goes in front of them and includes the
    // padding: 5 bytes become 8, and the record's size is 16.
    body.bytes(parameters).padTo(4);
    m_out.u32(type).u32(static_cast<std::uint32_t>(8 + body.size())).bytes(body.data());
    ++m_records;
}

QByteArray EnhancedMetafile::finish() {
    m_out.u32(14).u32(20).u32(0).u32(16).u32(20); // EMR_EOF: no palette
    ++m_records;
    // Offsets 48 and 52 are the byte and record totals left at 0 by the constructor. They are
    // patched after the end record so that both include it.
    m_out.patch32(48, static_cast<std::uint32_t>(m_out.size()));
    m_out.patch32(52, m_records);
    return m_out.data();
}

WindowsMetafile::WindowsMetafile(QSize size, std::uint16_t objects)
    : m_size(size)
    , m_objects(objects) {}

void WindowsMetafile::record(std::uint16_t function, const QByteArray& parameters) {
    LittleEndian body;
    body.bytes(parameters).padTo(2);
    // The 3 words are the 32-bit size and the function. Two 16-bit parameters make the record 5
    // words.
    const auto words = static_cast<std::uint32_t>(3 + body.size() / 2);
    m_records.u32(words).u16(function).bytes(body.data());
    m_largest = std::max(m_largest, words);
}

QByteArray WindowsMetafile::finish() {
    // The end record goes through record() before the headers are made, so it is part of the total
    // size and of the largest record.
    record(0x0000, {});
    LittleEndian placeable;
    placeable.u32(0x9AC6CDD7).u16(0).i16(0).i16(0).i16(m_size.width()).i16(m_size.height());
    placeable.u16(96).u32(0);
    std::uint16_t checksum = 0;
    // The checksum is the XOR of the ten words before it, so it is computed before being appended.
    for (int word = 0; word < 10; ++word) {
        checksum ^= le16(placeable.data(), 2 * word);
    }
    placeable.u16(checksum);
    LittleEndian header;
    header.u16(1).u16(9).u16(0x0300); // in memory, 9 header words, version 3
    // Counted in words from this header on, without the placeable one: a file with only the end
    // record gives 9 + 3 = 12.
    header.u32(static_cast<std::uint32_t>(9 + m_records.size() / 2));
    header.u16(m_objects).u32(m_largest).u16(0);
    return placeable.data() + header.data() + m_records.data();
}

QByteArray utf16(const QString& text) {
    LittleEndian out;
    for (const QChar c : text) {
        out.u16(c.unicode());
    }
    return out.data();
}

namespace {

// COLORREF: red in the low byte.
std::uint32_t colorRef(QRgb color) {
    return static_cast<std::uint32_t>(qRed(color)) |
           static_cast<std::uint32_t>(qGreen(color)) << 8 |
           static_cast<std::uint32_t>(qBlue(color)) << 16;
}

// Windows rectangles exclude their right and bottom edges.
QByteArray emfRect(const QRect& r) {
    // QRect::right() is left + width - 1, so the edges are computed from the width and height:
    // {10, 10, 30, 30} becomes 10, 10, 40, 40.
    return LittleEndian()
        .i32(r.left())
        .i32(r.top())
        .i32(r.left() + r.width())
        .i32(r.top() + r.height())
        .data();
}

// A font (handle 3), selected, then EMR_EXTTEXTOUTW with the text in UTF-16.
void writeEnhancedText(EnhancedMetafile& emf, const MetafileShapes& shapes) {
    constexpr std::uint32_t emrSelectObject = 37, emrSetTextAlign = 22,
                            emrExtCreateFontIndirectW = 82, emrExtTextOutW = 84;
    const QString face = QStringLiteral("DejaVu Sans");
    LittleEndian font;
    font.u32(3);
    font.i32(-16); // height in pixels, character height
    for (const int field : {0, 0, 0, 400}) {
        font.i32(field); // width, escapement, orientation, weight
    }
    font.u32(0); // italic, underline, strike out, charset
    font.u32(0); // precision, quality, pitch and family
    // The face name field is always 32 units long, so the rest is filled with zeros.
    for (int i = 0; i < 32; ++i) {
        font.u16(i < face.size() ? face[i].unicode() : 0);
    }
    emf.record(emrExtCreateFontIndirectW, font.data());
    emf.record(emrSelectObject, LittleEndian().u32(3).data());
    emf.record(emrSetTextAlign, LittleEndian().u32(0x18).data()); // baseline, left

    const auto characters = static_cast<std::uint32_t>(shapes.text.size());
    // The advances after the string must start on four bytes: 3 characters take 6 bytes, rounded
    // up to 8, which puts the advances at 76 + 8 = 84. The loop below writes the extra unit as 0.
    const std::uint32_t textBytes = (2 * characters + 3) / 4 * 4;
    LittleEndian text;
    text.bytes(emfRect(QRect(QPoint(0, 0), shapes.size)));
    text.u32(1); // graphics mode: compatible
    text.u32(0); // x and y scale, unused in that mode
    text.u32(0);
    text.i32(shapes.textAt.x());
    text.i32(shapes.textAt.y());
    text.u32(characters);
    text.u32(76);                             // string offset from the record's start
    text.u32(shapes.glyphIndices ? 0x10 : 0); // options
    text.bytes(emfRect(QRect(QPoint(0, 0), shapes.size)));
    text.u32(76 + textBytes); // advances
    for (std::uint32_t i = 0; i < textBytes / 2; ++i) {
        text.u16(i < characters ? shapes.text[static_cast<qsizetype>(i)].unicode() : 0);
    }
    // One advance for each character, a fixed 10 units rather than a measured width.
    for (std::uint32_t i = 0; i < characters; ++i) {
        text.u32(10);
    }
    emf.record(emrExtTextOutW, text.data());
}

} // namespace

QByteArray writeEnhancedMetafile(const MetafileShapes& shapes) {
    constexpr std::uint32_t emrSelectObject = 37, emrCreateBrushIndirect = 39, emrEllipse = 42,
                            emrRectangle = 43;
    constexpr std::uint32_t nullPen = 0x80000008; // stock object
    EnhancedMetafile emf(shapes.size, 3);
    // A shape is filled with the brush selected at that moment, so each brush is made and selected
    // just before its shape.
    const auto brush = [&](std::uint32_t handle, QRgb color) {
        emf.record(emrCreateBrushIndirect,
                   LittleEndian().u32(handle).u32(0).u32(colorRef(color)).u32(0).data()); // solid
        emf.record(emrSelectObject, LittleEndian().u32(handle).data());
    };
    // The high bit marks a stock object, which needs no create record. The pen stays selected, so
    // neither shape gets an outline.
    emf.record(emrSelectObject, LittleEndian().u32(nullPen).data());
    brush(1, shapes.rectangleColor);
    emf.record(emrRectangle, emfRect(shapes.rectangle));
    brush(2, shapes.ellipseColor);
    emf.record(emrEllipse, emfRect(shapes.ellipse));
    if (!shapes.text.isEmpty()) {
        writeEnhancedText(emf, shapes);
    }
    return emf.finish();
}

QByteArray writePlaceableMetafile(const MetafileShapes& shapes) {
    WindowsMetafile wmf(shapes.size, 3);
    const auto record = [&](std::uint16_t function, std::initializer_list<int> words) {
        LittleEndian parameters;
        for (const int word : words) {
            parameters.i16(word);
        }
        wmf.record(function, parameters.data());
    };
    const auto colorWords = [](QRgb color) {
        // The colour is split into 16-bit parameters, low word first: green and red in the first,
        // blue in the second. Pure blue gives 0 and 0xFF.
        const std::uint32_t ref = colorRef(color);
        return std::pair<int, int>(static_cast<int>(ref & 0xFFFF), static_cast<int>(ref >> 16));
    };
    const QSize size = shapes.size;
    record(0x020B, {0, 0});                        // SetWindowOrg(y, x)
    record(0x020C, {size.height(), size.width()}); // SetWindowExt(y, x)
    // Objects are numbered by the order of their creation, as none is deleted. The select records
    // below rely on that, so a new object placed earlier would shift their numbers.
    record(0x02FA, {5, 0, 0, 0, 0});               // CreatePenIndirect: null pen -> object 0
    record(0x012D, {0});
    const auto [rectLow, rectHigh] = colorWords(shapes.rectangleColor);
    record(0x02FC, {0, rectLow, rectHigh, 0}); // CreateBrushIndirect: solid -> object 1
    record(0x012D, {1});
    const QRect r = shapes.rectangle;
    // The edges go in reverse order, bottom, right, top, left: the default rectangle is written as
    // 40, 40, 10, 10.
    record(0x041B, {r.top() + r.height(), r.left() + r.width(), r.top(), r.left()});
    const auto [ellipseLow, ellipseHigh] = colorWords(shapes.ellipseColor);
    record(0x02FC, {0, ellipseLow, ellipseHigh, 0}); // object 2
    record(0x012D, {2});
    const QRect e = shapes.ellipse;
    record(0x0418, {e.top() + e.height(), e.left() + e.width(), e.top(), e.left()});
    return wmf.finish();
}

QByteArray writePlaceableMetafileWithBitmap(QSize size, const QByteArray& packedBitmap,
                                            QRect destination, std::uint16_t colorUsage) {
    WindowsMetafile wmf(size, 3);
    wmf.record(0x020B, LittleEndian().i16(0).i16(0).data()); // SetWindowOrg(y, x)
    wmf.record(0x020C, LittleEndian().i16(size.height()).i16(size.width()).data()); // Ext(y, x)
    // These are the low bytes of the info header's width and height, equal to the full values from
    // 0 to 127. A bitmap under 12 bytes counts as 1 by 1, which keeps the reads inside the array.
    const int bitmapWidth = static_cast<int>(packedBitmap.size() >= 12 ? packedBitmap[4] : 1);
    const int bitmapHeight = static_cast<int>(packedBitmap.size() >= 12 ? packedBitmap[8] : 1);
    LittleEndian stretch;
    stretch.u32(0x00CC0020); // SRCCOPY
    stretch.u16(colorUsage);
    stretch.i16(bitmapHeight).i16(bitmapWidth).i16(0).i16(0); // source: the whole bitmap
    stretch.i16(destination.height()).i16(destination.width());
    stretch.i16(destination.top()).i16(destination.left());
    stretch.bytes(packedBitmap);
    wmf.record(0x0F43, stretch.data()); // StretchDIB
    return wmf.finish();
}

} // namespace pictures::testing
