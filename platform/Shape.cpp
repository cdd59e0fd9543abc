// SPDX-License-Identifier: GPL-2.0-or-later

#include "platform/Shape.h"

#include <QPainter>

namespace platform {

void TShape::setBrushColor(quadrino::ColorValue color) {
    m_brushColor = color;
    update();
}

void TShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A colour value keeps red in the low byte, the reverse of QRgb.
    const QColor fill(static_cast<int>(m_brushColor & 0xFF),
                      static_cast<int>(m_brushColor >> 8 & 0xFF),
                      static_cast<int>(m_brushColor >> 16 & 0xFF));
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(fill);
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

} // namespace platform
