// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

namespace files {

// A regular file's bytes, mapped read-only for as long as the object lives. Mapping instead of
// reading keeps a file of hundreds of megabytes out of the heap. The pages are the file's: should
// another program shorten it meanwhile, touching a page past its new end raises SIGBUS, so read a
// file that may change through pread instead.
class MappedFile {
public:
    // Throws FileError with the system's reason; a directory is EISDIR, anything else that is not
    // a regular file (a pipe, a device) EINVAL. A pipe given by name cannot make it wait.
    explicit MappedFile(const std::filesystem::path& path);
    MappedFile(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    MappedFile& operator=(MappedFile&&) = delete;
    ~MappedFile();

    std::span<const unsigned char> bytes() const { return {m_data, m_size}; }

private:
    const unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace files
