// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "platform/Events.h"

#include <QAction>
#include <QObject>
#include <QPoint>
#include <QString>

class QMenu;
class QWidget;

namespace platform {

// One command of a menu. A disabled item is greyed in its menu, and its shortcut does nothing.
class TMenuItem : public QAction {
public:
    explicit TMenuItem(QObject* parent);

    TNotifyEvent OnClick;
};

// A context menu, shown by a control whose PopupMenu it is where the user asks for one (the right
// mouse button). Its items' shortcuts work anywhere in the window that owns the menu, whether the
// menu is open or not, as long as that window is the active one.
class TPopupMenu : public QObject {
public:
    explicit TPopupMenu(QWidget* owner);

    // A new item at the end of the menu, owned by the menu.
    TMenuItem* addItem(const QString& caption);
    // Opens the menu at a point of the screen and returns at once; an item chosen later runs
    // its OnClick from the event loop.
    void Popup(const QPoint& screenPosition);

    // The menu as Qt shows it.
    QMenu* menu() const { return m_menu; }

private:
    QWidget* m_owner;
    QMenu* m_menu;
};

} // namespace platform
