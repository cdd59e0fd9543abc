// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <stdexcept>
#include <string>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace fidelity {

// A browser that is missing, does not start, crashes, hangs or writes nothing.
class BrowserError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BrowserOutput {
    QByteArray standardOutput;
    QByteArray standardError;
};

// Runs a browser to completion with home set to a private folder, so that nothing it writes lands
// in the user's home, and throws BrowserError (with the tail of its error output) unless it exits
// normally with status 0 within timeoutMs.
// A fresh private folder, removed with the object; throws BrowserError naming what it was for
// when none can be made.
QTemporaryDir privateFolder(const std::string& purpose);

BrowserOutput runBrowser(const QString& program, const QStringList& arguments, const QString& home,
                         int timeoutMs);

} // namespace fidelity
