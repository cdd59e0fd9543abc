#include "pictures/PictureInput.h"

#include "files/FileDescriptor.h"
#include "pictures/PictureError.h"

#include <algorithm>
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

std::size_t pageSize() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t pageStart(std::size_t offset) {
    return offset / pageSize() * pageSize();
}

} // namespace

PictureInput PictureInput::fromFile(const std::string& path, Paging paging) {
    const files::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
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
    // Populated at once when a decoder reads every byte: one call beats a page fault per page.
    const int populate = paging == Paging::Populated ? MAP_POPULATE : 0;
    void* data = ::mmap(nullptr, input.m_size, PROT_READ, MAP_PRIVATE | populate, fd.get(), 0);
    if (data == MAP_FAILED) {
        fail(errno);
    }
    input.m_data = static_cast<const unsigned char*>(data);
    input.m_mapped = true;
    input.m_file.reset(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
    if (input.m_file.get() < 0) {
        fail(errno);
    }
    return input;
}

void PictureInput::populate() const {
    prefetch(0, m_size);
}

void PictureInput::prefetch(std::size_t begin, std::size_t end) const {
    end = std::min(end, m_size);
    if (!m_mapped || begin >= end) {
        return;
    }
    const std::size_t first = pageStart(begin);
    void* start = const_cast<unsigned char*>(m_data) + first;
    // Only advice: a kernel older than 5.14 lacks MADV_POPULATE_READ and reads ahead instead,
    // and a failure costs page faults, never a wrong byte.
    if (::madvise(start, end - first, MADV_POPULATE_READ) != 0) {
        ::madvise(start, end - first, MADV_WILLNEED);
    }
}

void PictureInput::release(std::size_t begin, std::size_t end) const {
    end = std::min(end, m_size);
    const std::size_t page = pageSize();
    const std::size_t first = pageStart(begin + page - 1);
    // The last page of the file may be partly used, yet it is the last: releasing it is safe.
    const std::size_t last = end == m_size ? end : pageStart(end);
    if (!m_mapped || first >= last) {
        return;
    }
    // The mapping is private and never written, so dropping its pages loses nothing: they are
    // the file's and come back from it if touched again.
    ::madvise(const_cast<unsigned char*>(m_data) + first, last - first, MADV_DONTNEED);
}

void PictureInput::copy(std::size_t offset, std::size_t size, unsigned char* out) const {
    if (!m_mapped) {
        std::memcpy(out, m_data + offset, size);
        return;
    }
    while (size > 0) {
        const ssize_t got = ::pread(m_file.get(), out, size, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno);
        }
        if (got == 0) {
            throw PictureError("File shortened while it was read");
        }
        const auto count = static_cast<std::size_t>(got);
        out += count;
        offset += count;
        size -= count;
    }
}

PictureInput PictureInput::fromStandardInput() {
    return readAll(STDIN_FILENO);
}

PictureInput PictureInput::fromBytes(std::span<const unsigned char> bytes) {
    PictureInput input;
    input.m_read.assign(bytes.begin(), bytes.end());
    input.m_data = input.m_read.data();
    input.m_size = input.m_read.size();
    return input;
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
    , m_file(std::move(other.m_file))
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
