// SPDX-License-Identifier: GPL-2.0-or-later

#include "files/ReplacedFile.h"

#include "files/FileDescriptor.h"
#include "files/FileError.h"

#include <cerrno>
#include <csignal>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace files {

namespace fs = std::filesystem;

namespace {

using Step = FileError::Step;

// The kernel's own limit on links followed in one lookup.
constexpr int linkHops = 40;

// Where a name that does not exist yet leads: through every dangling link to the name to create.
fs::path creationTarget(fs::path path) {
    for (int hop = 0; hop < linkHops; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error))) {
            return path;
        }
        const fs::path link = fs::read_symlink(path, error);
        if (error) {
            throw FileError(error.value());
        }
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    throw FileError(ELOOP);
}

fs::path folderOf(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

fs::path temporaryNameIn(const fs::path& folder) {
    static thread_local std::mt19937_64 random(std::random_device{}());
    constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".quadrino-";
    for (int i = 0; i < 10; ++i) {
        name += letters[random() % (sizeof letters - 1)];
    }
    return folder / (name + ".tmp");
}

// Owner first: changing it clears set-id bits, which the mode then puts back. The owner only where
// the system lets us (as root, or a group we belong to), so a failure there is no error.
void keepOwnerAndMode(int fd, const struct stat& replaced) {
    if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
        [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
    }
    [[maybe_unused]] const int ignored = ::fchmod(fd, replaced.st_mode & 07777);
}

void closeChecked(int fd) {
    // A file system may report a failed write only now (NFS, a full disk under some).
    if (::close(fd) != 0 && errno != EINTR) {
        throw FileError(errno, Step::Writing);
    }
}

// Writes into a pipe whose reader has gone, which fails with EPIPE ("Broken pipe") instead of
// ending the whole process with SIGPIPE: a window, or a batch writing many files, outlives one
// output's reader. The signal is held back for this thread and taken out of its pending set if
// this write raised it; one that was pending before stays for whoever raised it.
void writeWithoutSignal(int fd, const char* data, std::size_t size) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigset_t pending;
    sigpending(&pending);
    const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
    struct Restore {
        const sigset_t& mask;
        ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
    } restore{previous};
    try {
        writeAll(fd, data, size);
    } catch (const FileError& error) {
        if (error.error() == EPIPE && !pendingBefore) {
            const timespec now{};
            while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        throw;
    }
}

} // namespace

ReplacedFile::ReplacedFile(const fs::path& path, ReaderWait wait) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) != 0) {
        if (errno != ENOENT) {
            throw FileError(errno);
        }
        m_target = creationTarget(path);
        openBeside(nullptr);
        return;
    }
    if (S_ISDIR(existing.st_mode)) {
        throw FileError(EISDIR);
    }
    if (!S_ISREG(existing.st_mode)) {
        openInPlace(path, wait);
        return;
    }
    // The file itself is renamed over, wherever its links put it.
    std::error_code error;
    m_target = fs::canonical(path, error);
    if (error) {
        throw FileError(error.value());
    }
    // Renaming needs only the folder to be writable; refuse what writing the file in place would
    // refuse, so a read-only file is not replaced behind its owner's back. The effective user
    // decides, as it does for open(); root passes for any mode bits.
    if (::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0) {
        throw FileError(errno);
    }
    openBeside(&existing);
}

void ReplacedFile::openInPlace(const fs::path& path, ReaderWait wait) {
    m_inPlace = true;
    const int nonBlocking = wait == ReaderWait::Fail ? O_NONBLOCK : 0;
    m_fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | nonBlocking);
    if (m_fd < 0) {
        throw FileError(errno);
    }
    // Not waiting was for the opening only: a reader that is slow to read holds the writer up,
    // as it would any other program.
    if (nonBlocking != 0) {
        const int flags = ::fcntl(m_fd, F_GETFL);
        if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            throw FileError(errno);
        }
    }
}

void ReplacedFile::openBeside(const struct stat* replaced) {
    const fs::path folder = folderOf(m_target);
    m_fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    m_unnamed = m_fd >= 0;
    if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // O_CREAT applies the umask to 0666, as for any new file.
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_temporaryName = temporaryNameIn(folder);
            m_fd = ::open(m_temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno != EEXIST) {
                break;
            }
        }
        if (m_fd < 0) {
            m_temporaryName.clear();
        }
    }
    if (m_fd < 0) {
        throw FileError(errno);
    }
    if (replaced != nullptr) {
        keepOwnerAndMode(m_fd, *replaced);
    }
}

ReplacedFile::~ReplacedFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    if (!m_temporaryName.empty()) {
        ::unlink(m_temporaryName.c_str());
    }
}

void ReplacedFile::write(const char* data, std::size_t size) {
    if (m_inPlace) {
        writeWithoutSignal(m_fd, data, size);
    } else {
        writeAll(m_fd, data, size);
    }
}

void ReplacedFile::commit() {
    if (m_inPlace) {
        closeChecked(std::exchange(m_fd, -1));
        return;
    }
    // Some file systems report a failed write only when flushing; syncing first also means a
    // crash right after the rename cannot leave an empty file under the target's name.
    if (::fsync(m_fd) != 0) {
        throw FileError(errno, Step::Writing);
    }
    if (m_unnamed) {
        // An unnamed file gets a name only now, complete, through its /proc link; rename then puts
        // it over the target in one step (linkat cannot replace an existing name).
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        for (int attempt = 0; attempt < 100 && m_temporaryName.empty(); ++attempt) {
            const fs::path name = temporaryNameIn(folderOf(m_target));
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                m_temporaryName = name;
            } else if (errno != EEXIST) {
                throw FileError(errno, Step::Committing);
            }
        }
        if (m_temporaryName.empty()) {
            throw FileError(EEXIST, Step::Committing);
        }
    }
    closeChecked(std::exchange(m_fd, -1));
    if (::rename(m_temporaryName.c_str(), m_target.c_str()) != 0) {
        throw FileError(errno, Step::Committing);
    }
    m_temporaryName.clear();
}

} // namespace files
