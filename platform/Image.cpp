// SPDX-License-Identifier: GPL-2.0-or-later

#include "platform/Image.h"

#include "pictures/ColorValueOf.h"
#include "platform/Exception.h"
#include "platform/PopupMenu.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

namespace platform {

// Keeps one decoded picture and serves it to painting, pixel reads and row reads. Both kinds of
// read go through bitmap(), which may create a white picture or throw, so even pixel() can change
// the control. A new picture comes in through setGraphic(), which fits the control to it and asks
// for a repaint.
TImage::TImage(QWidget* parent)
    : QWidget(parent) {}

void TImage::setGraphic(pictures::DecodedPicture graphic) {
    m_graphic = std::move(graphic);
    const QSize size = m_graphic.image.size();
    // An empty picture leaves the size alone, so bitmap() still has an area to make its blank
    // from.
    if (size.width() > 0 && size.height() > 0) {
        resize(size);
    }
    update();
}

const QImage& TImage::bitmap() {
    if (m_graphic.image.isNull()) {
        pictures::DecodedPicture blank;
        blank.image = QImage(width(), height(), QImage::Format_RGB32);
        blank.image.fill(Qt::white);
        setGraphic(std::move(blank));
    }
    if (m_graphic.format != pictures::PictureFormat::Bitmap) {
        throw Exception("Can only modify an image if it contains a bitmap");
    }
    return m_graphic.image;
}

quadrino::ColorValue TImage::pixel(int x, int y) {
    const QImage& image = bitmap();
    if (!image.valid(x, y)) {
        return 0xFFFFFFFF;
    }
    return pictures::colorValueOf(image.pixel(x, y));
}

pictures::ImageRows TImage::rows() {
    // The callback holds this, so the control must outlive the use of the rows.
    return pictures::ImageRows(width(), height(), [this]() -> const QImage& { return bitmap(); });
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

void TImage::contextMenuEvent(QContextMenuEvent* event) {
    if (PopupMenu == nullptr) {
        // An ignored event goes on to the parent widget.
        event->ignore();
        return;
    }
    PopupMenu->Popup(event->globalPos());
    event->accept();
}

} // namespace platform
