#include "platform/FileWriting.h"

#include "platform/Exception.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

[[noreturn]] void cannotCreate(const QString& path, const QString& reason) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    throw Exception("Cannot create file \"" + absolute.toStdString() + "\". " +
                    trimmedReason(reason).toStdString());
}

[[noreturn]] void cannotCreate(const QString& path, int error) {
    cannotCreate(path, QString::fromLocal8Bit(std::strerror(error)));
}

// QSaveFile writes a fresh file and renames it over the old one, which needs only the folder to be
// writable: a read-only file would be replaced without a word. Refuse whatever the file itself
// would refuse to be opened for writing, as writing it in place would. The check follows symbolic
// links, as QSaveFile does when it picks the file to replace. Returns whether the file exists.
bool checkReplaceable(const QString& path, struct stat& existing) {
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &existing) != 0) {
        if (errno == ENOENT) {
            return false; // a new file (or a dangling link, whose target QSaveFile creates)
        }
        cannotCreate(path, errno);
    }
    if (S_ISDIR(existing.st_mode)) {
        cannotCreate(path, EISDIR);
    }
    // A device or a pipe cannot be replaced by a regular file without breaking whatever relies on
    // it (think of /dev/null when running as root), and writing it in place is no safe save.
    if (!S_ISREG(existing.st_mode)) {
        cannotCreate(path, EINVAL);
    }
    // The effective user decides, as it does for open(); root passes for any mode bits.
    if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0) {
        cannotCreate(path, errno);
    }
    return true;
}

// QSaveFile copies the permissions it reads through QFileInfo, which mixes the current user's
// access into the owner bits (root turns 0444 into 0644), and drops the owner. Put both back from
// the replaced file as they were; the owner only where the system lets us (as root, or a group we
// belong to), so a failure there is no error. Owner first: changing it clears set-id bits.
void keepOwnerAndMode(int fd, const struct stat& existing) {
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
        [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
    }
    [[maybe_unused]] const int ignored = ::fchmod(fd, existing.st_mode & 07777);
}

} // namespace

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
    struct stat existing {};
    const bool replacing = checkReplaceable(path, existing);

    QSaveFile file(path);
    // Unbuffered: the text goes from the caller's memory straight to write(), never through a copy.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        cannotCreate(path, file.errorString());
    }
    if (replacing) {
        keepOwnerAndMode(file.handle(), existing);
    }

    // QSaveFile reports a short write only through the count: when part of the text got out before
    // the disk filled, it records no error and commit() would happily put the truncated file in
    // place. The explicit sync catches errors that a file system reports only when flushing, which
    // QSaveFile's own sync ignores.
    const auto length = static_cast<qint64>(text.size());
    if (file.write(text.data(), length) != length || ::fsync(file.handle()) != 0) {
        file.cancelWriting();
        throw Exception("Stream write error");
    }
    if (!file.commit()) {
        cannotCreate(path, file.errorString());
    }
}

} // namespace platform
