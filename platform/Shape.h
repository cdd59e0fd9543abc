// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"

#include <QWidget>

namespace platform {

// A rectangle with a one-pixel black outline, filled with its brush colour (white at start).
class TShape : public QWidget {
public:
    explicit TShape(QWidget* parent)
        : QWidget(parent) {}

    quadrino::ColorValue brushColor() const { return m_brushColor; }
    void setBrushColor(quadrino::ColorValue color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    quadrino::ColorValue m_brushColor = 0xFFFFFF;
};

} // namespace platform
