// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <cstddef>
#include <utility>

#include <unistd.h>

namespace files {

// Owns an open file descriptor and closes it on every way out of the scope that opened it; a
// mapping made from it outlives it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(FileDescriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }

    // Closes the descriptor held so far and takes fd, -1 for none.
    void reset(int fd = -1) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

private:
    int m_fd;
};

// Writes all size bytes, going on after a short write or an interrupted one, as a pipe or a
// nearly full disk may give. Throws FileError (step Writing) with the reason of the write that
// failed; bytes written before it stay written.
void writeAll(int fd, const char* data, std::size_t size);

} // namespace files
