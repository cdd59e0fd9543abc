// SPDX-License-Identifier: GPL-2.0-or-later

#include "platform/Button.h"

namespace platform {

TButton::TButton(QWidget* parent)
    : QPushButton(parent) {
    // Outside a dialog Qt presses a focused button only on Space; the window expects Enter too.
    setAutoDefault(true);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, [this] { callHandler(OnClick); });
}

} // namespace platform
