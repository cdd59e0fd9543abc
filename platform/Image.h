// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"
#include "pictures/DecodedPicture.h"
#include "pictures/ImageRows.h"
#include "platform/Events.h"

#include <QWidget>

namespace platform {

class TPopupMenu;

// Shows a graphic unscaled with its top-left corner at the control's, and takes the graphic's size
// (AutoSize) when it has one. Mouse presses report picture coordinates, which are the control's
// own since nothing is scaled or offset.
class TImage : public QWidget {
public:
    explicit TImage(QWidget* parent);

    const pictures::DecodedPicture& graphic() const { return m_graphic; }
    void setGraphic(pictures::DecodedPicture graphic);

    // The pixels that can be read: those of a bitmap. With no picture yet, the first read makes
    // the picture a white bitmap of the control's current size. Throws platform::Exception "Can
    // only modify an image if it contains a bitmap" for an icon or a metafile.
    const QImage& bitmap();
    // The colour value of one pixel of bitmap(); a position outside the picture reads as
    // 0xFFFFFFFF, the "invalid colour" of a device context, as nothing of the picture is there.
    quadrino::ColorValue pixel(int x, int y);
    // The picture as the conversions read it: the control's width and height, and the rows of
    // bitmap(), which is asked for only when the first row is read and throws then what it throws.
    pictures::ImageRows rows();

    TMouseEvent OnMouseDown;
    // Shown where the user asks for a context menu over the picture; none when null.
    TPopupMenu* PopupMenu = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    pictures::DecodedPicture m_graphic;
};

} // namespace platform
