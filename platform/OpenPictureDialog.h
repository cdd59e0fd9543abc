// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "platform/FileDialog.h"

#include <QStringList>

namespace platform {

// The file-open dialog for pictures: Qt's own dialog (the same on every desktop) with the picture
// kinds as filters, the first preselected, and a preview of the selected picture beside the file
// list. A typed name need not exist; loading it reports the failure instead.
class TOpenPictureDialog : public TFileDialog {
public:
    explicit TOpenPictureDialog(QObject* parent)
        : TFileDialog(parent) {}

    // The filter texts in the order offered.
    static QStringList filters();

    // Shows the dialog over the active window; true when the user confirmed a file.
    bool Execute();
};

} // namespace platform
