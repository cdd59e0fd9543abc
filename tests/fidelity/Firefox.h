// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "tests/fidelity/HeadlessBrowser.h"

namespace fidelity {

// Renders a page by running Firefox on a throwaway profile and loading the screenshot it saves.
class Firefox final : public HeadlessBrowser {
public:
    std::string name() const override { return "firefox"; }
    QImage screenshot(const QString& pageFile, QSize window) const override;
};

} // namespace fidelity
