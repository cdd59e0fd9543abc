#pragma once

#include "files/FileDescriptor.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace pictures {

// All the bytes of a picture given on a command line: a file by name, or standard input. A regular
// file is mapped, so a large bitmap stays out of the heap; anything else (a pipe, a terminal, a
// process substitution such as /dev/fd/63) is read to its end.
class PictureInput {
public:
    // How a mapped file's pages come in: all at once (a decoder that reads every byte), or as they
    // are touched, for a reader that walks the file and says what it needs through the calls
    // below.
    enum class Paging { Populated, OnDemand };

    // Throws pictures::PictureError with the system's reason alone ("No such file or directory",
    // "Is a directory", "Permission denied"); the caller names the file.
    static PictureInput fromFile(const std::string& path, Paging paging = Paging::Populated);
    static PictureInput fromStandardInput();
    // A copy of bytes already in memory, for a harness that has no file to name.
    static PictureInput fromBytes(std::span<const unsigned char> bytes);

    PictureInput(PictureInput&& other) noexcept;
    PictureInput& operator=(PictureInput&&) = delete;
    PictureInput(const PictureInput&) = delete;
    PictureInput& operator=(const PictureInput&) = delete;
    ~PictureInput();

    std::span<const unsigned char> bytes() const { return {m_data, m_size}; }

    // Advice on a mapped file's pages; input read into memory ignores them. Ranges are byte
    // offsets, clipped to the input. populate() maps every page in now; prefetch() maps the
    // pages of a range; release() gives back the pages lying wholly inside a range, which are
    // read again from the file should anyone touch them later.
    void populate() const;
    void prefetch(std::size_t begin, std::size_t end) const;
    void release(std::size_t begin, std::size_t end) const;

    // Copies the size bytes at offset (inside the input) to out. A mapped file is read with
    // pread: for a reader that goes through the file once, a copy from the system's cache costs
    // less than bringing the mapping's pages in and giving them back. Throws
    // pictures::PictureError when the file cannot be read or has shrunk since it was opened.
    void copy(std::size_t offset, std::size_t size, unsigned char* out) const;

private:
    PictureInput() = default;
    static PictureInput readAll(int fd);

    const unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_mapped = false;
    files::FileDescriptor m_file{-1}; // a mapped file's own descriptor, for copy()
    std::vector<unsigned char> m_read;
};

} // namespace pictures
