// SPDX-License-Identifier: GPL-2.0-or-later

// The icon in its theme sizes: the scalable drawing is the hand-drawn 32 x 32 picture, and every
// size the build renders from the drawing has its size and shows the same design.

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

namespace {

QImage handDrawn() {
    return QImage(QStringLiteral(QUADRINO_ICON_SOURCE_DIR "/quadrino.png"))
        .convertToFormat(QImage::Format_ARGB32);
}

QString renderedIcon(int size) {
    return QStringLiteral(QUADRINO_ICON_BUILD_DIR "/%1x%1/org.quadrino.Quadrino.png").arg(size);
}

} // namespace

class IconThemeTest : public QObject {
    Q_OBJECT

private slots:
    void drawingIsTheHandDrawnPicture() {
        QSvgRenderer drawing(QStringLiteral(QUADRINO_ICON_SOURCE_DIR "/quadrino.svg"));
        QVERIFY(drawing.isValid());
        QCOMPARE(drawing.defaultSize(), QSize(32, 32));
        QImage rendered(32, 32, QImage::Format_ARGB32);
        rendered.fill(Qt::transparent);
        QPainter painter(&rendered);
        drawing.render(&painter);
        painter.end();

        const QImage picture = handDrawn();
        QCOMPARE(picture.size(), QSize(32, 32));
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                QVERIFY2(rendered.pixel(x, y) == picture.pixel(x, y),
                         qPrintable(QStringLiteral("pixel (%1, %2)").arg(x).arg(y)));
            }
        }
    }

    void renderedSizesShowTheDesign_data() {
        QTest::addColumn<int>("size");
        for (const QByteArray& size : QByteArray(QUADRINO_RENDERED_ICON_SIZES).split(',')) {
            QTest::newRow(size.constData()) << size.toInt();
        }
    }

    void renderedSizesShowTheDesign() {
        QFETCH(int, size);
        const QImage icon = QImage(renderedIcon(size)).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(icon.size(), QSize(size, size));
        // Where a pixel of the 32 x 32 picture becomes a whole block of pixels, the block's middle
        // has its colour; smaller sizes blend lines into their neighbours, so only the paper in the
        // middle of an empty cell (cell 1, 1) and the ink of the solid bottom row are compared.
        const QImage picture = handDrawn();
        if (size % 32 == 0) {
            const int scale = size / 32;
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 32; ++x) {
                    const QRgb actual = icon.pixel(x * scale + scale / 2, y * scale + scale / 2);
                    QVERIFY2(actual == picture.pixel(x, y),
                             qPrintable(QStringLiteral("block (%1, %2)").arg(x).arg(y)));
                }
            }
        } else {
            const auto at = [&](double x, double y) {
                return icon.pixelColor(int(x * size / 32.0), int(y * size / 32.0));
            };
            QCOMPARE(at(9.5, 9.5), picture.pixelColor(9, 9));
            QVERIFY(qGray(at(27.5, 27.5).rgb()) < 128);
        }
    }
};

QTEST_GUILESS_MAIN(IconThemeTest)
#include "IconThemeTest.moc"
