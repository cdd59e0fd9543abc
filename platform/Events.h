// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <functional>

#include <Qt>

namespace platform {

// The handler types of our components. A handler is a plain callable; the form wires its own
// member functions in with a lambda.
using TNotifyEvent = std::function<void()>;
using TMouseEvent =
    std::function<void(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;

// Runs one event handler. Whatever it throws ends in the application's error box right here, so an
// exception never unwinds through Qt's frames and the event loop simply carries on.
void callHandler(const std::function<void()>& handler) noexcept;

template <typename... Args>
void fire(const std::function<void(Args...)>& handler, Args... args) noexcept {
    if (handler) {
        callHandler([&] { handler(args...); });
    }
}

} // namespace platform
