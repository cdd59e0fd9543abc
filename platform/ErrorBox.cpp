// SPDX-License-Identifier: GPL-2.0-or-later

#include "platform/ErrorBox.h"

#include <QMessageBox>

namespace platform {

QString errorBoxText(const QString& message) {
    // The empty test comes first because back() needs a character. "Code 7" gains a full stop,
    // while an empty message stays empty.
    if (!message.isEmpty() && message.back() > QChar(u'.')) {
        return message + u'.';
    }
    return message;
}

void showErrorBox(const QString& caption, const QString& message, QWidget* parent) {
    QMessageBox box(QMessageBox::Critical, caption, errorBoxText(message), QMessageBox::Ok, parent);
    box.exec();
}

} // namespace platform
