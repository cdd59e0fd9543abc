// SPDX-License-Identifier: GPL-2.0-or-later

#include "platform/Form.h"

#include "platform/Bevel.h"
#include "platform/Button.h"
#include "platform/CheckBox.h"
#include "platform/Image.h"
#include "platform/Label.h"
#include "platform/Memo.h"
#include "platform/OpenPictureDialog.h"
#include "platform/PopupMenu.h"
#include "platform/SaveDialog.h"
#include "platform/Shape.h"

#include <algorithm>
#include <vector>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace platform {

namespace {

// Builds a window's controls from a stored layout and keeps a scrolling client widget just large
// enough for the shown ones. createComponents() makes, scales and captions the controls and
// installs the form as their event filter. From then on a control that moves, resizes, shows or
// hides leads through eventFilter() to updateScrollRange(). Widgets get the client area as parent,
// while dialogs and menus get the form. Centring on the desktop is separate and belongs to the
// first showing.
QObject* makeComponent(ControlKind kind, QWidget* client, QWidget* owner) {
    switch (kind) {
    case ControlKind::Image:
        return new TImage(client);
    case ControlKind::Bevel:
        return new TBevel(client);
    case ControlKind::Shape:
        return new TShape(client);
    case ControlKind::Label:
        return new TLabel(client);
    case ControlKind::Button:
        return new TButton(client);
    case ControlKind::Memo:
        return new TMemo(client);
    case ControlKind::CheckBox:
        return new TCheckBox(client);
    case ControlKind::OpenPictureDialog:
        return new TOpenPictureDialog(owner);
    case ControlKind::SaveDialog:
        return new TSaveDialog(owner);
    case ControlKind::PopupMenu:
        return new TPopupMenu(owner);
    case ControlKind::MenuItem:
        break; // made by its menu
    }
    return nullptr;
}

// A control that is neither a button nor a TLabel drops its caption. TLabel declares no Q_OBJECT,
// so dynamic_cast finds it where qobject_cast could not.
void setComponentCaption(QObject* component, const QString& caption) {
    if (auto* button = qobject_cast<QAbstractButton*>(component)) {
        button->setText(caption);
    } else if (auto* label = dynamic_cast<TLabel*>(component)) {
        label->setCaption(caption);
    }
}

} // namespace

TForm::TForm(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_scrollArea(new QScrollArea(this))
    , m_client(new QWidget)
    , m_scaled(textHeight(designFont()), designTextHeight) {
    setFont(designFont());

    // The scroll area is only the window's inside: it never takes the focus itself and draws no
    // frame, so the controls look as if they sat on the window directly.
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    // The client must keep the size updateScrollRange() gives it; if the area resized it, the
    // range would follow the window instead of the controls.
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->setWidget(m_client);
    m_scrollArea->viewport()->setBackgroundRole(QPalette::Window);
    m_scrollArea->viewport()->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollArea);
    updateScrollRange();
}

void TForm::setDesignedClientSize(int width, int height) {
    resize(m_scaled(width), m_scaled(height));
}

void TForm::createComponents(std::span<const ControlDesign> layout) {
    std::vector<std::pair<int, QWidget*>> tabStops;
    TPopupMenu* menu = nullptr;
    for (const ControlDesign& design : layout) {
        // An item joins the last menu made before it, so a menu must precede its items in the
        // layout.
        if (design.kind == ControlKind::MenuItem) {
            if (menu == nullptr) {
                throw std::logic_error(std::string("The layout has the menu item ") + design.name +
                                       " before any menu");
            }
            menu->addItem(QString::fromUtf8(design.caption))
                ->setObjectName(QString::fromLatin1(design.name));
            continue;
        }
        QObject* component = makeComponent(design.kind, m_client, this);
        component->setObjectName(QString::fromLatin1(design.name));
        if (auto* popup = dynamic_cast<TPopupMenu*>(component)) {
            menu = popup;
        }
        auto* control = qobject_cast<QWidget*>(component);
        if (control == nullptr) {
            continue;
        }
        control->setGeometry(m_scaled(design.left), m_scaled(design.top), m_scaled(design.width),
                             m_scaled(design.height));
        // After the geometry, so that a label can take its text's size.
        setComponentCaption(control, QString::fromUtf8(design.caption));
        control->setVisible(design.shown);
        control->installEventFilter(this);
        if (design.tabOrder != noTabStop) {
            tabStops.emplace_back(design.tabOrder, control);
        } else {
            control->setFocusPolicy(Qt::NoFocus);
        }
    }

    // Tab orders 2, 0, 1 become the chain 0, 1, 2; equal numbers keep the layout's order.
    std::ranges::stable_sort(tabStops, {}, &std::pair<int, QWidget*>::first);
    for (std::size_t i = 1; i < tabStops.size(); ++i) {
        QWidget::setTabOrder(tabStops[i - 1].second, tabStops[i].second);
    }
    // isHidden() tells a control's own state; isVisible() would be false for all of them while the
    // window itself is not yet shown.
    const auto first =
        std::ranges::find_if(tabStops, [](const auto& stop) { return !stop.second->isHidden(); });
    if (first != tabStops.end()) {
        first->second->setFocus();
    }
    updateScrollRange();
}

void TForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    callHandler(OnResize);
}

// Runs before the control's own handler, when its geometry and hidden flag are already the new
// ones. The base returns false, so the control still gets the event.
bool TForm::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        updateScrollRange();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm::updateScrollRange() {
    // The range covers the controls that are shown; hidden ones, however far they reach, do not
    // count.
    QRect extent(0, 0, 1, 1);
    // Direct children only: a widget nested in a control has a geometry relative to that control,
    // not to the client.
    for (QWidget* control : m_client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!control->isHidden()) {
            extent = extent.united(control->geometry());
        }
    }
    // QRect::right() is the last column inside, hence the + 1: a control at left 100 and 50 wide
    // has right() 149 and needs a client 150 wide. With no control shown the client is 1 x 1.
    m_client->resize(extent.right() + 1, extent.bottom() + 1);
}

// Centring comes before the base call, so the window does not first appear elsewhere; the flag
// lets later showings keep its position.
void TForm::setVisible(bool visible) {
    if (visible && !m_shownBefore) {
        m_shownBefore = true;
        centreOnDesktop();
    }
    QWidget::setVisible(visible);
}

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The frame's size is known only now; centring again keeps the whole window, frame included,
    // in the middle.
    if (!m_centredWithFrame) {
        m_centredWithFrame = true;
        centreOnDesktop();
    }
}

void TForm::centreOnDesktop() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    // move() places the frame's corner, not the client area's, so it is the frame that gets
    // centred, within the screen area left free by taskbars.
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

} // namespace platform
