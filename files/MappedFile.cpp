// SPDX-License-Identifier: GPL-2.0-or-later

#include "files/MappedFile.h"

#include "files/FileDescriptor.h"
#include "files/FileError.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

namespace files {

MappedFile::MappedFile(const std::filesystem::path& path) {
    // Non-blocking so that a FIFO given by name cannot hang the program; it is refused below.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        throw FileError(errno);
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        throw FileError(errno);
    }
    if (S_ISDIR(status.st_mode)) {
        throw FileError(EISDIR);
    }
    if (!S_ISREG(status.st_mode)) {
        throw FileError(EINVAL);
    }
    m_size = static_cast<std::size_t>(status.st_size);
    if (m_size == 0) {
        return; // mmap refuses empty files; an empty span is what they hold
    }
    void* data = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (data == MAP_FAILED) {
        throw FileError(errno);
    }
    m_data = static_cast<const unsigned char*>(data);
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0)) {}

MappedFile::~MappedFile() {
    if (m_data != nullptr) {
        ::munmap(const_cast<unsigned char*>(m_data), m_size);
    }
}

} // namespace files
