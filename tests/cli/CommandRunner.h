// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <functional>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace cli::testing {

struct CommandResult {
    int exitCode = -1;
    bool crashed = false;
    QByteArray standardOutput;
    QString standardError;
};

// Runs the built quadrino-convert with arguments in folder, feeding input on standard input.
// childSetup runs in the child between fork and exec (resource limits, signal dispositions).
CommandResult runConvert(const QStringList& arguments, const QString& folder,
                         const QByteArray& input = {},
                         const std::function<void()>& childSetup = {});

} // namespace cli::testing
