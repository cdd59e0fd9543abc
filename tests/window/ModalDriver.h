#pragma once

#include <functional>

#include <QApplication>
#include <QTimer>
#include <QWidget>

// Acts on the next modal window (a message box or a file dialog) from inside its own event loop:
// polls until one is up, then hands it to the action, which is expected to close it.
class ModalDriver {
public:
    explicit ModalDriver(std::function<void(QWidget*)> action)
        : m_action(std::move(action)) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                m_timer.stop();
                m_seen = true;
                m_action(modal);
            }
        });
        m_timer.start();
    }

    // Whether a modal window came up at all.
    bool seen() const { return m_seen; }

private:
    std::function<void(QWidget*)> m_action;
    QTimer m_timer;
    bool m_seen = false;
};
