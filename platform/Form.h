// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "platform/ControlDesign.h"
#include "platform/DesignFont.h"
#include "platform/Events.h"

#include <span>
#include <stdexcept>
#include <string>

#include <QString>
#include <QWidget>

class QScrollArea;

namespace platform {

// A top-level window whose client area scrolls as a whole (AutoScroll): the controls sit at fixed
// positions on one client widget inside a scroll area, and the scroll range always covers the
// visible controls, so a control reaching past the window brings up scroll bars.
class TForm : public QWidget {
public:
    explicit TForm(QWidget* parent = nullptr);

    QString caption() const { return windowTitle(); }
    void setCaption(const QString& caption) { setWindowTitle(caption); }

    // The client area is the whole inside of the window, scroll bars included.
    int clientWidth() const { return width(); }
    int clientHeight() const { return height(); }
    void setClientWidth(int width) { resize(width, height()); }
    void setClientHeight(int height) { resize(width(), height); }

    // Run whenever the window's size changes.
    TNotifyEvent OnResize;

    // The widget the controls live on, and the scroll area that shows it.
    QWidget* clientArea() const { return m_client; }
    QScrollArea* scrollArea() const { return m_scrollArea; }

    // Designed pixels to actual pixels for this form's font (Scaled).
    const Scaler& scaled() const { return m_scaled; }

    // Centres the window on the desktop the first time it is shown.
    void setVisible(bool visible) override;

protected:
    // Makes every component of a stored layout in the given order, with the designed size scaled
    // to the font's text height, and builds the Tab cycle from the tab orders. The first control of
    // the cycle that is shown gets the focus.
    void createComponents(std::span<const ControlDesign> layout);
    void setDesignedClientSize(int width, int height);

    // A component made from the layout, by name; throws std::logic_error when the layout has none
    // of that name and kind, so a form's fields and its layout cannot drift apart silently.
    template <typename Component> Component* component(const char* name) const {
        auto* found = findChild<Component*>(QString::fromLatin1(name));
        if (found == nullptr) {
            throw std::logic_error(std::string("The layout has no component ") + name +
                                   " of the expected kind");
        }
        return found;
    }

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateScrollRange();
    void centreOnDesktop();

    QScrollArea* m_scrollArea;
    QWidget* m_client;
    Scaler m_scaled;
    bool m_shownBefore = false;
    bool m_centredWithFrame = false;
};

} // namespace platform
