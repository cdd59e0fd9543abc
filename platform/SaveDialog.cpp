// SPDX-License-Identifier: GPL-2.0-or-later

#include "platform/SaveDialog.h"

#include <QApplication>
#include <QFileDialog>

namespace platform {

// Asks for a name to save to in Qt's own dialog; AnyFile accepts one that does not exist yet, and
// run() decides the result.
bool TSaveDialog::Execute() {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    return run(dialog);
}

} // namespace platform
