// SPDX-License-Identifier: GPL-2.0-or-later

#include "platform/FileDialog.h"

#include <QFileDialog>

namespace platform {

bool TFileDialog::run(QFileDialog& dialog) {
    if (!m_fileName.isEmpty()) {
        dialog.selectFile(m_fileName);
    }
    // Cancelling keeps the name remembered so far; the empty test guards constFirst, which needs
    // at least one entry.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    m_fileName = dialog.selectedFiles().constFirst();
    return true;
}

} // namespace platform
