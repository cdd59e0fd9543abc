// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/pictures/TemporaryFiles.h"

#include <stdexcept>

#include <QFile>

namespace pictures::testing {

TemporaryFiles::TemporaryFiles() {
    // QTemporaryDir reports failure only through isValid(), so throwing here means path() and
    // write() can rely on the folder.
    if (!m_dir.isValid()) {
        throw std::runtime_error("cannot create a temporary folder");
    }
}

QString TemporaryFiles::path(const QString& name) const {
    return m_dir.filePath(name);
}

QString TemporaryFiles::write(const QString& name, const QByteArray& contents) const {
    const QString full = path(name);
    QFile file(full);
    // WriteOnly truncates, so reusing a name replaces the old contents; a short write or -1 throws
    // like a failed open.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()) {
        throw std::runtime_error("cannot write " + full.toStdString());
    }
    return full;
}

} // namespace pictures::testing
