#include "platform/Image.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform {

TImage::TImage(QWidget* parent)
    : QWidget(parent) {}

void TImage::setGraphic(Graphic graphic) {
    m_graphic = std::move(graphic);
    const QSize size = m_graphic.image.size();
    if (size.width() > 0 && size.height() > 0) {
        resize(size);
    }
    update();
}

void TImage::paintEvent(QPaintEvent*) {
    if (m_graphic.image.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, m_graphic.image);
}

void TImage::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    fire(OnMouseDown, event->button(), event->modifiers(), at.x(), at.y());
}

} // namespace platform
