// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/cli/CommandRunner.h"

#include <QProcess>

namespace cli::testing {

CommandResult runConvert(const QStringList& arguments, const QString& folder,
                         const QByteArray& input, const std::function<void()>& childSetup) {
    QProcess process;
    process.setWorkingDirectory(folder);
    if (childSetup) {
        process.setChildProcessModifier(childSetup);
    }
    process.start(QStringLiteral(QUADRINO_CONVERT), arguments);
    CommandResult result;
    // A program that does not start leaves the defaults, exit code -1 and no crash, so tests
    // expecting 0, 1 or 2 fail.
    if (!process.waitForStarted()) {
        return result;
    }
    process.write(input);
    // Closing the channel gives the child its end of file; without it a program reading standard
    // input to the end would wait until the time runs out.
    process.closeWriteChannel();
    process.waitForFinished(120000);
    result.crashed = process.exitStatus() != QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace cli::testing
