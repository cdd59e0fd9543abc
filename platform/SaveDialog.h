// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "platform/FileDialog.h"

namespace platform {

// The file-save dialog: Qt's own dialog with its default title, no filter and no default
// extension, replacing an existing file without asking. The name last confirmed is offered again.
class TSaveDialog : public TFileDialog {
public:
    explicit TSaveDialog(QObject* parent)
        : TFileDialog(parent) {}

    // Shows the dialog over the active window; true when the user confirmed a name.
    bool Execute();
};

} // namespace platform
