// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/metafile/renderer/SvgDrawing.h"

#include <QPainter>
#include <QSvgRenderer>

namespace pictures {

// Paints a parsed SVG document across the image's full rectangle, checking both document and image
// before a painter opens, so a refusal changes no pixel.
bool drawSvg(const QByteArray& svg, QImage& target) {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid() || target.isNull()) {
        return false;
    }
    QPainter painter(&target);
    renderer.render(&painter, QRectF(0, 0, target.width(), target.height()));
    painter.end();
    return true;
}

} // namespace pictures
