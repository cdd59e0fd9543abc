// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/fidelity/BrowserProcess.h"

#include <csignal>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <unistd.h>

namespace fidelity {
namespace {

std::string describe(const QString& program, const QString& what, const QByteArray& errors) {
    // The last lines of the error output say why; the first ones are start-up chatter.
    const QByteArray tail = errors.right(2000);
    return (program + ": " + what).toStdString() + "\n" + tail.toStdString();
}

} // namespace

QTemporaryDir privateFolder(const std::string& purpose) {
    QTemporaryDir folder;
    if (!folder.isValid()) {
        throw BrowserError("cannot create a folder for " + purpose + ": " +
                           folder.errorString().toStdString());
    }
    return folder;
}

BrowserOutput runBrowser(const QString& program, const QStringList& arguments, const QString& home,
                         int timeoutMs) {
    if (!QFileInfo(program).isExecutable()) {
        throw BrowserError(program.toStdString() +
                           " is not installed (scripts/install-deps.sh installs it)");
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.insert("XDG_CACHE_HOME", home + "/.cache");
    environment.insert("XDG_DATA_HOME", home + "/.local/share");
    // Headless runs need no display and no session bus; left set, they would be contacted.
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    environment.insert("MOZ_CRASHREPORTER_DISABLE", "1");

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home);
    // A process group of its own, so that a browser that hangs is ended together with the helper
    // processes it started: killed alone, a web process caught in an endless layout keeps a core
    // busy long after the test has failed.
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(program, arguments);
    if (!process.waitForStarted(30000)) {
        throw BrowserError(describe(program, "could not be started: " + process.errorString(), {}));
    }
    if (!process.waitForFinished(timeoutMs)) {
        ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
        process.kill();
        process.waitForFinished(5000);
        throw BrowserError(
            describe(program, "did not finish in time", process.readAllStandardError()));
    }
    BrowserOutput output{process.readAllStandardOutput(), process.readAllStandardError()};
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw BrowserError(describe(program,
                                    "failed with exit code " + QString::number(process.exitCode()),
                                    output.standardError));
    }
    return output;
}

} // namespace fidelity
