/*
 * Renders SVG bytes through Qt at a given size; failed parsing and failed allocation both give a
 * null image.
 */
#include "pictures/SvgDrawing.h"

#include <QPainter>
#include <QSvgRenderer>

namespace pictures {

QImage drawSvg(const QByteArray& svg, QSize size) {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        return {};
    }
    QImage image(size, QImage::Format_ARGB32);
    if (image.isNull()) {
        return {};
    }
    // A new QImage is uninitialised, so undrawn areas would hold garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, size.width(), size.height()));
    painter.end();
    return image;
}

} // namespace pictures
