// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QLabel>

namespace platform {

// A line of static text on the form's background. Like the labels the layouts were drawn with, it
// takes the size of its text (AutoSize), so a font wider than the designed one never clips it.
class TLabel : public QLabel {
public:
    explicit TLabel(QWidget* parent)
        : QLabel(parent) {
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    void setCaption(const QString& caption) {
        setText(caption);
        const QFontMetrics metrics(font());
        resize(metrics.horizontalAdvance(caption), metrics.ascent() + metrics.descent());
    }
};

} // namespace platform
