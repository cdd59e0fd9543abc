// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/OutputBuffer.h"

#include <QWidget>

namespace platform {

// A memo that the window keeps hidden: what matters is its line list, the conversions' output
// buffer. The lines are never turned into an editor's text, which for a big picture would mean a
// second copy of hundreds of megabytes.
class TMemo : public QWidget {
public:
    explicit TMemo(QWidget* parent)
        : QWidget(parent) {
        setFocusPolicy(Qt::StrongFocus);
    }

    quadrino::OutputBuffer Lines;
};

} // namespace platform
