// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/PictureInput.h"

#include "pictures/PictureError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictures {

namespace {

[[noreturn]] void fail(int error) {
    throw PictureError::unreadable(std::strerror(error));
}

constexpr const char* shortened = "File shortened while it was read";

// Reads fd to its end into buffer, which starts at the size expected (its first guess; it grows
// as needed) and is cut to what came. A regular file is read at offsets, so its descriptor's own
// position never matters.
void readToEnd(int fd, std::vector<unsigned char>& buffer, bool positional) {
    std::size_t used = 0;
    for (;;) {
        if (used == buffer.size()) {
            buffer.resize(buffer.size() * 2);
        }
        unsigned char* into = buffer.data() + used;
        const std::size_t room = buffer.size() - used;
        const ssize_t got =
            positional ? ::pread(fd, into, room, static_cast<off_t>(used)) : ::read(fd, into, room);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno);
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    buffer.resize(used);
}

} // namespace

PictureInput PictureInput::fromFile(const std::string& path, Sources sources) {
    const int flags = O_RDONLY | O_CLOEXEC | (sources == Sources::RegularFiles ? O_NONBLOCK : 0);
    files::FileDescriptor fd(::open(path.c_str(), flags));
    if (fd.get() < 0) {
        fail(errno);
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        fail(errno);
    }
    if (S_ISDIR(status.st_mode)) {
        fail(EISDIR);
    }
    if (!S_ISREG(status.st_mode)) {
        if (sources == Sources::RegularFiles) {
            fail(EINVAL);
        }
        return readAll(fd.get());
    }
    return PictureInput(std::move(fd), static_cast<std::size_t>(status.st_size));
}

std::span<const unsigned char> PictureInput::bytes() const {
    if (m_whole) {
        return m_bytes;
    }
    // One byte more than the size seen at opening, to tell a file that has grown since; it is
    // read to its end then, and one that has shrunk ends where it ends now.
    m_read.resize(m_size + 1);
    readToEnd(m_file.get(), m_read, true);
    m_read.shrink_to_fit();
    m_bytes = m_read;
    m_whole = true;
    return m_bytes;
}

std::vector<unsigned char> PictureInput::head(std::size_t count) const {
    std::vector<unsigned char> bytes(std::min(count, m_size));
    copy(0, bytes.size(), bytes.data());
    return bytes;
}

const char* PictureInput::tryCopy(std::size_t offset, std::size_t size,
                                  unsigned char* out) const noexcept {
    if (size == 0) {
        return nullptr; // out may be null then, which memcpy must not be given
    }
    if (m_whole || m_file.get() < 0) {
        if (offset > m_bytes.size() || size > m_bytes.size() - offset) {
            return shortened;
        }
        std::memcpy(out, m_bytes.data() + offset, size);
        return nullptr;
    }
    while (size > 0) {
        const ssize_t got = ::pread(m_file.get(), out, size, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::strerror(errno);
        }
        if (got == 0) {
            return shortened;
        }
        const auto count = static_cast<std::size_t>(got);
        out += count;
        offset += count;
        size -= count;
    }
    return nullptr;
}

void PictureInput::copy(std::size_t offset, std::size_t size, unsigned char* out) const {
    if (const char* reason = tryCopy(offset, size, out)) {
        throw PictureError::unreadable(reason);
    }
}

PictureInput PictureInput::fromStandardInput() {
    return readAll(STDIN_FILENO);
}

PictureInput PictureInput::fromBytes(std::span<const unsigned char> bytes) {
    PictureInput input;
    input.m_read.assign(bytes.begin(), bytes.end());
    input.m_bytes = input.m_read;
    input.m_size = input.m_read.size();
    input.m_whole = true;
    return input;
}

PictureInput PictureInput::viewing(std::span<const unsigned char> bytes) {
    PictureInput input;
    input.m_bytes = bytes;
    input.m_size = bytes.size();
    input.m_whole = true;
    return input;
}

PictureInput PictureInput::readAll(int fd) {
    PictureInput input;
    input.m_read.resize(std::size_t{1} << 16);
    readToEnd(fd, input.m_read, false);
    input.m_bytes = input.m_read;
    input.m_size = input.m_read.size();
    input.m_whole = true;
    return input;
}

PictureInput::PictureInput(files::FileDescriptor file, std::size_t size)
    : m_size(size)
    , m_file(std::move(file)) {}

PictureInput::PictureInput(PictureInput&& other) noexcept
    : m_size(std::exchange(other.m_size, 0))
    , m_file(std::move(other.m_file))
    , m_read(std::move(other.m_read))
    // A moved vector keeps its buffer, so a view of it stays good.
    , m_bytes(std::exchange(other.m_bytes, {}))
    , m_whole(std::exchange(other.m_whole, false)) {}

} // namespace pictures
