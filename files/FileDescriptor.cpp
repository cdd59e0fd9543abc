// SPDX-License-Identifier: GPL-2.0-or-later

#include "files/FileDescriptor.h"

#include "files/FileError.h"

#include <cerrno>
#include <cstring>

namespace files {

// Carries a failed call's errno value and step in an exception, and writes a whole buffer by
// repeating write().
FileError::FileError(int error, Step step)
    : std::runtime_error(std::strerror(error))
    , m_error(error)
    , m_step(step) {}

void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError(errno, FileError::Step::Writing);
        }
        // If 4096 of 10000 bytes went out, the next round offers the remaining 5904.
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

} // namespace files
