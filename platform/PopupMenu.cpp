// SPDX-License-Identifier: GPL-2.0-or-later

#include "platform/PopupMenu.h"

#include <QMenu>
#include <QWidget>

namespace platform {

TMenuItem::TMenuItem(QObject* parent)
    : QAction(parent) {
    connect(this, &QAction::triggered, this, [this] { callHandler(OnClick); });
}

TPopupMenu::TPopupMenu(QWidget* owner)
    : QObject(owner)
    , m_owner(owner)
    , m_menu(new QMenu(owner)) {}

TMenuItem* TPopupMenu::addItem(const QString& caption) {
    auto* item = new TMenuItem(this);
    item->setText(caption);
    m_menu->addAction(item);
    // A shortcut counts only for actions of a widget that is shown: the menu is hidden nearly all
    // the time, so the owning window carries the item as well.
    m_owner->addAction(item);
    return item;
}

void TPopupMenu::Popup(const QPoint& screenPosition) {
    m_menu->popup(screenPosition);
}

} // namespace platform
