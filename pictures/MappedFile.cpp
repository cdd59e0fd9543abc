/*
 * Opens a path, accepts only a regular file and maps it whole, private and read-only, until the
 * destructor unmaps it. The descriptor matters only during construction, since a mapping stays
 * valid after its descriptor is closed.
 */
#include "pictures/MappedFile.h"

#include "pictures/FileDescriptor.h"
#include "pictures/PictureError.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictures {

namespace {

// The error comes in by value, so errno is read before the path and string work here can overwrite
// it.
[[noreturn]] void cannotOpen(const QString& path, int error) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    throw PictureError("Cannot open file \"" + absolute.toStdString() + "\". " +
                       std::strerror(error));
}

} // namespace

MappedFile::MappedFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking so that a FIFO given by name cannot hang the program; it is refused below.
    const FileDescriptor fd(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        cannotOpen(path, errno);
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        cannotOpen(path, errno);
    }
    // A directory opens read-only without an error, so no system call has set errno here and the
    // reason is given by hand.
    if (S_ISDIR(status.st_mode)) {
        cannotOpen(path, EISDIR);
    }
    if (!S_ISREG(status.st_mode)) {
        cannotOpen(path, EINVAL);
    }
    m_size = static_cast<std::size_t>(status.st_size);
    if (m_size == 0) {
        return; // mmap refuses empty files; an empty span is what they hold
    }
    void* data = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (data == MAP_FAILED) {
        cannotOpen(path, errno);
    }
    m_data = static_cast<const unsigned char*>(data);
}

MappedFile::~MappedFile() {
    // Null after an empty file, which was never mapped; munmap would reject its zero length.
    if (m_data != nullptr) {
        ::munmap(const_cast<unsigned char*>(m_data), m_size);
    }
}

} // namespace pictures
