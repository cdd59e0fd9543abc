// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <cstddef>
#include <span>

namespace files {

// A descriptor's whole contents mapped into memory, unmapped when the object goes. Mapping
// instead of reading keeps a picture of hundreds of megabytes out of the heap, and a writable
// shared mapping lets another process's drawing land in our pages without a copy.
//
// The pages stay backed by the file: should anything shorten it while it is mapped, touching a
// page past its new end raises SIGBUS. Map only what nobody else can shorten, such as a memfd
// sealed with F_SEAL_SHRINK; read a file on disk that may change through pread instead.
class Mapping {
public:
    // protection and flags as mmap takes them (PROT_READ, MAP_PRIVATE, ...). The size is the
    // descriptor's at this moment; an empty file gives an empty mapping, since mmap takes no
    // zero length. Throws FileError with the system's reason: a directory is EISDIR, anything
    // else that is not a regular file (a pipe, a device) EINVAL. The descriptor may be closed
    // afterwards.
    Mapping(int fd, int protection, int flags);
    Mapping(Mapping&& other) noexcept;
    Mapping& operator=(Mapping&& other) noexcept;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping();

    unsigned char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    std::span<unsigned char> bytes() const { return {m_data, m_size}; }

    // Hands the pages to the caller, who unmaps them with munmap(data, size) once done: for a
    // clean-up function called when the caller is long gone, as QImage takes for foreign pixels.
    // The object is empty afterwards.
    std::span<unsigned char> release() noexcept;

private:
    unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace files
