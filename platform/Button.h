// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "platform/Events.h"

#include <QPushButton>

namespace platform {

// A push button. Enter and Space both press it while it has the focus.
class TButton : public QPushButton {
public:
    explicit TButton(QWidget* parent);

    TNotifyEvent OnClick;
};

} // namespace platform
