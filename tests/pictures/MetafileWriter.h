#pragma once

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

} // namespace pictures::testing
