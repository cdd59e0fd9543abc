// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

class QWidget;

namespace platform {

// The text the error box shows for an exception's message: a full stop is added when the last
// character's code lies above that of "." (so a message ending in a letter gets one, while "!",
// ")", a blank or "." itself end it as they are).
QString errorBoxText(const QString& message);

// Shows the modal error box (error icon, the given caption, only an OK button) and returns when the
// user has closed it.
void showErrorBox(const QString& caption, const QString& message, QWidget* parent);

} // namespace platform
