// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "tests/support/LittleEndian.h"

#include <cstdint>

#include <QByteArray>
#include <QRect>
#include <QRgb>
#include <QString>

namespace pictures::testing {

// Tiny metafiles in known colours: a filled rectangle and a filled ellipse, both without outline,
// on nothing (the rest stays transparent). Coordinates are pixels of the natural size.
struct MetafileShapes {
    QSize size{100, 50};
    QRect rectangle{10, 10, 30, 30}; // left, top, width, height
    QRgb rectangleColor = qRgb(255, 0, 0);
    QRect ellipse{50, 5, 40, 40};
    QRgb ellipseColor = qRgb(0, 0, 255);
    // Text drawn last, its baseline's left end at textAt, in black DejaVu Sans (enhanced
    // metafiles only); none when empty.
    QString text;
    QPoint textAt{5, 45};
    // Whether the text's UTF-16 units are glyph indices of the font (ETO_GLYPH_INDEX) rather
    // than characters.
    bool glyphIndices = false;
};

// An enhanced metafile whose header bounds are the given size.
QByteArray writeEnhancedMetafile(const MetafileShapes& shapes);
// A Windows metafile with the placeable header, at 96 units per inch so units are pixels.
QByteArray writePlaceableMetafile(const MetafileShapes& shapes);
// A placeable metafile of the given size holding one StretchDIB record that stretches a packed
// bitmap (info header, colours, pixels) over destination; colorUsage 0 means RGB colours.
QByteArray writePlaceableMetafileWithBitmap(QSize size, const QByteArray& packedBitmap,
                                            QRect destination, std::uint16_t colorUsage = 0);

// The two builders under those writers, for files of any other content: records are added one
// at a time, and the totals the headers carry (bytes, records, largest record) are filled in by
// finish(), so a test or a seed states only what it draws.

// An enhanced metafile of the given size in pixels (a 96 dpi frame on a 1024 x 768 device) with
// room for `handles` objects and an optional description, UTF-16 as the header stores it.
class EnhancedMetafile {
public:
    EnhancedMetafile(QSize size, std::uint16_t handles, const QString& description = {});
    // One record: its type and parameters, the size prefixed and the parameters padded to four
    // bytes.
    void record(std::uint32_t type, const QByteArray& parameters);
    // The end-of-file record added, the header's totals filled in.
    QByteArray finish();

private:
    LittleEndian m_out;
    std::uint32_t m_records = 0;
};

// A Windows metafile behind a placeable header of the given size at 96 units per inch, with
// room for `objects` objects.
class WindowsMetafile {
public:
    WindowsMetafile(QSize size, std::uint16_t objects);
    // One record: its function and parameters, the size in 16-bit words prefixed and the
    // parameters padded to a whole word.
    void record(std::uint16_t function, const QByteArray& parameters);
    // The end record added and both headers put in front.
    QByteArray finish();

private:
    QSize m_size;
    std::uint16_t m_objects;
    LittleEndian m_records;
    std::uint32_t m_largest = 0;
};

// A string as UTF-16 units, the way both kinds of metafile store wide text.
QByteArray utf16(const QString& text);

} // namespace pictures::testing
