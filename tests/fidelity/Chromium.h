// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "tests/fidelity/HeadlessBrowser.h"

namespace fidelity {

class Chromium final : public HeadlessBrowser {
public:
    std::string name() const override { return "chromium"; }
    QImage screenshot(const QString& pageFile, QSize window) const override;

    // The document as it stands once the page has loaded and its scripts have run.
    QString dumpDom(const QString& pageFile, QSize window) const;
};

} // namespace fidelity
