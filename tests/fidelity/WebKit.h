// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "tests/fidelity/HeadlessBrowser.h"

namespace fidelity {

// WebKitGTK, the engine of Apple's and Outlook's mail readers on the Mac as far as Debian has it,
// driven by webkit-snapshot.py beside this file: one WebKitWebView in a window of the asked size on
// an X server of its own.
class WebKit final : public HeadlessBrowser {
public:
    std::string name() const override { return "webkit"; }
    QImage screenshot(const QString& pageFile, QSize window) const override;
};

} // namespace fidelity
