// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/fidelity/WebKit.h"

#include "tests/fidelity/BrowserProcess.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace fidelity {
namespace {

const QString python = QStringLiteral(QUADRINO_WEBKIT_PYTHON);
const QString snapshotProgram = QStringLiteral(QUADRINO_WEBKIT_SNAPSHOT);

// WebKitGTK 2.50 never finishes loading some tables (its layout loops), so the snapshot program
// gives up on its own after this long and says so; the process timeout behind it only catches a
// program that cannot even do that.
constexpr int loadTimeoutSeconds = 120;
constexpr int processTimeoutMs = (loadTimeoutSeconds + 15) * 1000;

} // namespace

QImage WebKit::screenshot(const QString& pageFile, QSize window) const {
    const QTemporaryDir folder = privateFolder("the profile");
    const QString shot = folder.path() + "/screenshot.png";
    const QStringList arguments = {
        // -I: none of the caller's PYTHON* variables or user site folder reach Debian's modules.
        "-I",
        snapshotProgram,
        QUrl::fromLocalFile(pageFile).toString(),
        QString::number(window.width()),
        QString::number(window.height()),
        shot,
        QString::number(loadTimeoutSeconds),
    };
    runBrowser(python, arguments, folder.path(), processTimeoutMs);
    return readScreenshot(shot, name());
}

} // namespace fidelity
