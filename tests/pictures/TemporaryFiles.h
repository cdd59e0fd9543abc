// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace pictures::testing {

// A fresh folder per test for the files a test writes; removed with the object.
class TemporaryFiles {
public:
    TemporaryFiles();
    QString path(const QString& name) const;
    // Writes contents to name inside the folder and returns the full path.
    QString write(const QString& name, const QByteArray& contents) const;

private:
    QTemporaryDir m_dir;
};

} // namespace pictures::testing
