// SPDX-License-Identifier: GPL-2.0-or-later

#include "platform/Events.h"

#include "platform/Application.h"

#include <stdexcept>

namespace platform {

// An exception escaping the error box itself would end the program, since this is noexcept.
void callHandler(const std::function<void()>& handler) noexcept {
    // Calling an empty std::function throws std::bad_function_call, so an unset handler would
    // raise an error box.
    if (!handler) {
        return;
    }
    try {
        handler();
    } catch (const std::exception& error) {
        TApplication::handleException(error);
    } catch (...) {
        TApplication::handleException(std::runtime_error("Unknown exception"));
    }
}

} // namespace platform
