#include "cli/OutputFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

[[noreturn]] void fail(int error) {
    throw OutputError(std::strerror(error));
}

void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A link is followed to the file it names, so that file is what gets replaced. A dangling link
// names a file still to be created.
std::string resolveLinks(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
        return path;
    }
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        std::string target = resolved;
        std::free(resolved);
        return target;
    }
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
    if (length <= 0) {
        return path;
    }
    const std::string link(buffer, static_cast<std::size_t>(length));
    return link.front() == '/' ? link : folderOf(path) + "/" + link;
}

// Owner first: changing it clears set-id bits, which the mode then puts back.
void keepOwnerAndMode(int fd, const struct stat& existing) {
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
        [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
    }
    [[maybe_unused]] const int ignored = ::fchmod(fd, existing.st_mode & 07777);
}

std::string randomSuffix() {
    static thread_local std::mt19937_64 random(std::random_device{}());
    constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    for (int i = 0; i < 10; ++i) {
        suffix += letters[random() % (sizeof letters - 1)];
    }
    return suffix;
}

} // namespace

void DescriptorSink::write(const char* data, std::size_t size) {
    writeAll(m_fd, data, size);
}

ReplacedFile::ReplacedFile(const std::string& path)
    : m_target(resolveLinks(path)) {
    struct stat existing {};
    bool replacing = false;
    if (::stat(m_target.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            fail(EISDIR);
        }
        if (!S_ISREG(existing.st_mode)) {
            m_fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC);
            if (m_fd < 0) {
                fail(errno);
            }
            m_inPlace = true;
            return;
        }
        // Renaming needs only the folder to be writable; refuse what writing the file in place
        // would refuse, so a read-only file is not replaced behind its owner's back.
        if (::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0) {
            fail(errno);
        }
        replacing = true;
    } else if (errno != ENOENT) {
        fail(errno);
    }

    const std::string folder = folderOf(m_target);
    m_fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    m_unnamed = m_fd >= 0;
    if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // O_CREAT applies the umask to 0666, as for any new file.
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_temporaryName = folder + "/.quadrino-" + randomSuffix() + ".tmp";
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
        fail(errno);
    }
    if (replacing) {
        keepOwnerAndMode(m_fd, existing);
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
    writeAll(m_fd, data, size);
}

void ReplacedFile::commit() {
    if (m_inPlace) {
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0) {
            fail(errno);
        }
        return;
    }
    // Some file systems report a failed write only when flushing; syncing first also means a
    // crash right after the rename cannot leave an empty file under the target's name.
    if (::fsync(m_fd) != 0) {
        fail(errno);
    }
    if (m_unnamed) {
        // An unnamed file gets a name only now, complete, through its /proc link; rename then puts
        // it over the target in one step (linkat cannot replace an existing name).
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        const std::string folder = folderOf(m_target);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = folder + "/.quadrino-" + randomSuffix() + ".tmp";
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                m_temporaryName = name;
                break;
            }
            if (errno != EEXIST) {
                fail(errno);
            }
        }
        if (m_temporaryName.empty()) {
            fail(EEXIST);
        }
    }
    if (::rename(m_temporaryName.c_str(), m_target.c_str()) != 0) {
        fail(errno);
    }
    m_temporaryName.clear();
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0) {
        fail(errno);
    }
}

} // namespace cli
