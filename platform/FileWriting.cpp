// SPDX-License-Identifier: GPL-2.0-or-later

#include "platform/FileWriting.h"

#include "files/FileError.h"
#include "files/ReplacedFile.h"
#include "platform/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

// Saves text through a file that is committed only after the write. A failure becomes the message
// the window shows, worded by the step that failed. The system's reason is trimmed from its end
// only, so "No access. " gives "No access" and full stops further in stay.
QString trimmedReason(const QString& reason) {
    qsizetype end = reason.size();
    while (end > 0) {
        const QChar last = reason[end - 1];
        if (last != u' ' && last != u'\t' && last != u'\r' && last != u'\n' && last != u'.') {
            break;
        }
        --end;
    }
    return reason.left(end);
}

void writeFile(const QString& path, std::string_view text) {
    try {
        // A FIFO that nobody reads fails at once: the window must not hang on a save.
        files::ReplacedFile file(QFile::encodeName(path).toStdString(), files::ReaderWait::Fail);
        file.write(text.data(), text.size());
        file.commit();
    } catch (const files::FileError& error) {
        if (error.step() == files::FileError::Step::Writing) {
            throw Exception("Stream write error");
        }
        // A relative path is completed from the current directory, and cleanPath() folds the dots:
        // /a/b/../c is quoted as /a/c.
        const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        throw Exception("Cannot create file \"" + absolute.toStdString() + "\". " +
                        trimmedReason(QString::fromLocal8Bit(error.what())).toStdString());
    }
}

} // namespace platform
