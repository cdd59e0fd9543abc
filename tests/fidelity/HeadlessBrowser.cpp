// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/fidelity/HeadlessBrowser.h"

#include "tests/fidelity/BrowserProcess.h"
#include "tests/fidelity/Chromium.h"
#include "tests/fidelity/Firefox.h"
#include "tests/fidelity/WebKit.h"

namespace fidelity {

// Maps a browser kind to a new object owned by the caller, and loads the screenshots that browsers
// save to disk. No process starts here; that happens when a page is rendered.
std::unique_ptr<HeadlessBrowser> makeBrowser(BrowserKind kind) {
    switch (kind) {
    case BrowserKind::Chromium:
        return std::make_unique<Chromium>();
    case BrowserKind::Firefox:
        return std::make_unique<Firefox>();
    case BrowserKind::WebKit:
        return std::make_unique<WebKit>();
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    throw BrowserError("unknown browser");
}

QImage readScreenshot(const QString& file, const std::string& browserName) {
    QImage image(file);
    // QImage reports a missing or undecodable file as a null image, not an exception.
    if (image.isNull()) {
        throw BrowserError(browserName + " wrote no readable screenshot at " + file.toStdString());
    }
    // One fixed layout, so that pixels compare as plain 0xAARRGGBB words.
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace fidelity
