// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <memory>
#include <string>

#include <QImage>
#include <QSize>
#include <QString>

namespace fidelity {

enum class BrowserKind { Chromium, Firefox, WebKit };

// One installed browser, started afresh (new profile, no network) for every page it renders.
class HeadlessBrowser {
public:
    virtual ~HeadlessBrowser() = default;

    virtual std::string name() const = 0;

    // Loads the page file into a headless window of the given size at device scale 1 and returns
    // what the window shows. Throws BrowserError.
    virtual QImage screenshot(const QString& pageFile, QSize window) const = 0;

protected:
    HeadlessBrowser() = default;
    HeadlessBrowser(const HeadlessBrowser&) = default;
    HeadlessBrowser& operator=(const HeadlessBrowser&) = default;
};

// The browsers are looked for where Debian installs them, never anywhere else, so that a missing
// package fails the suite instead of picking up some other build.
std::unique_ptr<HeadlessBrowser> makeBrowser(BrowserKind kind);

// A page that the browser cannot open or that renders to an unreadable picture.
QImage readScreenshot(const QString& file, const std::string& browserName);

} // namespace fidelity
