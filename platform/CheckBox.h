// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QCheckBox>

namespace platform {

// A check box, unchecked at start.
class TCheckBox : public QCheckBox {
public:
    explicit TCheckBox(QWidget* parent)
        : QCheckBox(parent) {
        setFocusPolicy(Qt::StrongFocus);
    }
};

} // namespace platform
