// SPDX-License-Identifier: GPL-2.0-or-later

#include "platform/Bevel.h"

#include <QPainter>

namespace platform {

TBevel::TBevel(QWidget* parent)
    : QWidget(parent) {
    // Mouse events pass through to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int right = width() - 1;
    const int bottom = height() - 1;
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, 0, right, 0);
    painter.drawLine(0, 0, 0, bottom);
    painter.setPen(palette().color(QPalette::Light));
    // Both highlight lines start at 1, leaving the bottom left and top right corners to the shadow
    // drawn before; at 10 pixels wide they end at column 9.
    painter.drawLine(1, bottom, right, bottom);
    painter.drawLine(right, 1, right, bottom);
}

} // namespace platform
