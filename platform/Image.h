#pragma once

#include "platform/Events.h"
#include "platform/pictures/Graphic.h"

#include <QWidget>

namespace platform {

// Shows a graphic unscaled with its top-left corner at the control's, and takes the graphic's size
// (AutoSize) when it has one. Mouse presses report picture coordinates, which are the control's
// own since nothing is scaled or offset.
class TImage : public QWidget {
public:
    explicit TImage(QWidget* parent);

    const Graphic& graphic() const { return m_graphic; }
    void setGraphic(Graphic graphic);

    TMouseEvent OnMouseDown;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Graphic m_graphic;
};

} // namespace platform
