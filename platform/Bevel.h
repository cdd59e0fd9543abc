// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QWidget>

namespace platform {

// A lowered box: a shadow line along the top and left edges and a highlight line along the bottom
// and right ones. Narrowed to a few pixels it reads as a groove between two parts of a window.
class TBevel : public QWidget {
public:
    explicit TBevel(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace platform
