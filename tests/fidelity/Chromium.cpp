// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/fidelity/Chromium.h"

#include "tests/fidelity/BrowserProcess.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace fidelity {
namespace {

// Each call runs Chromium once: it makes a private folder, builds the shared switches around it,
// appends its own output switch and the page's file URL, and blocks until the process ends. A
// screenshot comes back through a PNG in that folder, a DOM dump through standard output.
const QString program = QStringLiteral(QUADRINO_CHROMIUM);
constexpr int timeoutMs = 120000;

// The profile is a subfolder of the private folder, so it disappears with it. A window of 800 by
// 600 becomes --window-size=800,600. Callers append their output switch and the URL to this list.
QStringList commonArguments(const QTemporaryDir& profile, QSize window) {
    return {
        "--headless",
        "--no-sandbox", // the suite runs as root, where the sandbox refuses to start
        "--disable-gpu",
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-quic",
        "--disable-extensions",
        "--disable-default-apps",
        "--disable-breakpad",
        "--disable-domain-reliability",
        "--disable-client-side-phishing-detection",
        "--metrics-recording-only",
        "--no-pings",
        // Nothing on the page needs a name resolved; refusing every lookup keeps any request
        // that slips through from leaving the machine.
        "--host-resolver-rules=MAP * ~NOTFOUND",
        "--hide-scrollbars",
        "--force-device-scale-factor=1",
        "--user-data-dir=" + profile.path() + "/profile",
        QString("--window-size=%1,%2").arg(window.width()).arg(window.height()),
    };
}

} // namespace

QImage Chromium::screenshot(const QString& pageFile, QSize window) const {
    // This must outlive both the browser run and the reading of the PNG, because its destructor
    // deletes them.
    const QTemporaryDir folder = privateFolder("the profile");
    const QString shot = folder.path() + "/screenshot.png";
    QStringList arguments = commonArguments(folder, window);
    arguments << "--screenshot=" + shot << QUrl::fromLocalFile(pageFile).toString();
    runBrowser(program, arguments, folder.path(), timeoutMs);
    return readScreenshot(shot, name());
}

QString Chromium::dumpDom(const QString& pageFile, QSize window) const {
    const QTemporaryDir folder = privateFolder("the profile");
    QStringList arguments = commonArguments(folder, window);
    arguments << "--dump-dom" << QUrl::fromLocalFile(pageFile).toString();
    const BrowserOutput output = runBrowser(program, arguments, folder.path(), timeoutMs);
    // Chromium prints the dump to standard output; its error output is captured separately and
    // cannot mix with the markup.
    return QString::fromUtf8(output.standardOutput);
}

} // namespace fidelity
