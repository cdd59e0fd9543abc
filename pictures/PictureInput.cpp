#include "pictures/PictureInput.h"

#include "pictures/PictureError.h"
#include "pictures/FileDescriptor.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictures {

namespace {

[[noreturn]] void fail(int error) {
    throw PictureError(std::strerror(error));
}

} // namespace

PictureInput PictureInput::fromFile(const std::string& path) {
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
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
    if (!S_ISREG(status.st_mode) || status.st_size == 0) {
        return readAll(fd.get());
    }
    PictureInput input;
    input.m_size = static_cast<std::size_t>(status.st_size);
    // Populated at once: the decoder reads every byte, and one call beats a page fault per page.
    void* data = ::mmap(nullptr, input.m_size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd.get(), 0);
    if (data == MAP_FAILED) {
        fail(errno);
    }
    input.m_data = static_cast<const unsigned char*>(data);
    input.m_mapped = true;
    return input;
}

PictureInput PictureInput::fromStandardInput() {
    return readAll(STDIN_FILENO);
}

PictureInput PictureInput::readAll(int fd) {
    PictureInput input;
    std::size_t used = 0;
    input.m_read.resize(std::size_t{1} << 16);
    for (;;) {
        if (used == input.m_read.size()) {
            input.m_read.resize(input.m_read.size() * 2);
        }
        const ssize_t got = ::read(fd, input.m_read.data() + used, input.m_read.size() - used);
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
    input.m_read.resize(used);
    input.m_data = input.m_read.data();
    input.m_size = used;
    return input;
}

PictureInput::PictureInput(PictureInput&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
    , m_mapped(std::exchange(other.m_mapped, false))
    , m_read(std::move(other.m_read)) {
    if (!m_mapped) {
        // The vector's heap block moved with it; point at its new owner.
        m_data = m_read.data();
    }
}

PictureInput::~PictureInput() {
    if (m_mapped) {
        ::munmap(const_cast<unsigned char*>(m_data), m_size);
    }
}

} // namespace pictures
