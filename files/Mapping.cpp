// SPDX-License-Identifier: GPL-2.0-or-later

#include "files/Mapping.h"

#include "files/FileError.h"

#include <cerrno>
#include <utility>

#include <sys/mman.h>
#include <sys/stat.h>

namespace files {

// Maps a regular file's whole contents and holds the pages as an address and a length, which moves
// and release() hand on together. A null address means nothing is held, so the destructor and move
// assignment skip munmap for it.
Mapping::Mapping(int fd, int protection, int flags) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        throw FileError(errno);
    }
    // Tested before S_ISREG, which would report a directory as EINVAL.
    if (S_ISDIR(status.st_mode)) {
        throw FileError(EISDIR);
    }
    // A pipe or a device has no size to map; fstat says 0 or something unrelated to its bytes.
    if (!S_ISREG(status.st_mode)) {
        throw FileError(EINVAL);
    }
    if (status.st_size == 0) {
        return;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    void* data = ::mmap(nullptr, size, protection, flags, fd, 0);
    if (data == MAP_FAILED) {
        throw FileError(errno);
    }
    m_data = static_cast<unsigned char*>(data);
    m_size = size;
}

Mapping::Mapping(Mapping&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0)) {}

Mapping& Mapping::operator=(Mapping&& other) noexcept {
    // Without this test, assigning an object to itself would unmap the pages it still points to.
    if (this != &other) {
        if (m_data != nullptr) {
            ::munmap(m_data, m_size);
        }
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

Mapping::~Mapping() {
    if (m_data != nullptr) {
        ::munmap(m_data, m_size);
    }
}

std::span<unsigned char> Mapping::release() noexcept {
    // Nulling the address keeps the destructor from unmapping pages the caller now owns.
    return {std::exchange(m_data, nullptr), std::exchange(m_size, 0)};
}

} // namespace files
