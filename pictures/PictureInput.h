// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "files/FileDescriptor.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace pictures {

// The bytes of a picture, for the window and the command line alike: a file by name, standard
// input, or bytes already in memory. A regular file stays on disk and is read with pread as a
// reader asks for its parts, so a file that shrinks while it is read gives an error, never a
// SIGBUS as a mapping of it would; anything else (a pipe, a terminal, a process substitution such
// as /dev/fd/63) is read to its end when opened.
class PictureInput {
public:
    // Which files a name may stand for: the window takes regular files only, and opens them
    // without blocking so that a FIFO chosen by name cannot hang it; the command line reads pipes
    // too.
    enum class Sources { RegularFiles, Anything };

    // Throws the Unreadable pictures::PictureError with the system's reason alone ("No such file
    // or directory", "Is a directory", "Invalid argument" for a FIFO the window refuses); the
    // caller names the file.
    static PictureInput fromFile(const std::string& path, Sources sources = Sources::Anything);
    static PictureInput fromStandardInput();
    // A copy of bytes already in memory, for a harness that has no file to name.
    static PictureInput fromBytes(std::span<const unsigned char> bytes);
    // Bytes already in memory, not copied: they must outlive the input. A picture decoded whole
    // goes through the same reader as a streamed one, over its bytes seen this way.
    static PictureInput viewing(std::span<const unsigned char> bytes);

    PictureInput(PictureInput&& other) noexcept;
    PictureInput& operator=(PictureInput&&) = delete;
    PictureInput(const PictureInput&) = delete;
    PictureInput& operator=(const PictureInput&) = delete;
    ~PictureInput() = default;

    // The size when opened; a regular file may have changed since.
    std::size_t size() const { return m_size; }

    // Every byte, for a decoder that takes the picture whole: a regular file is read into memory
    // on the first call, up to wherever it ends by then. Throws the Unreadable PictureError.
    std::span<const unsigned char> bytes() const;

    // True once every byte is in memory: standard input and bytes given, or a file after bytes().
    bool heldInMemory() const { return m_whole; }

    // The first count bytes (fewer when the input is shorter), for the headers.
    std::vector<unsigned char> head(std::size_t count) const;

    // Copies the size bytes at offset (inside the input) to out. Throws the Unreadable
    // PictureError when the file cannot be read or has shrunk since it was opened.
    void copy(std::size_t offset, std::size_t size, unsigned char* out) const;
    // The same without throwing, for callers inside C libraries: nullptr, or the reason.
    const char* tryCopy(std::size_t offset, std::size_t size, unsigned char* out) const noexcept;

private:
    PictureInput() = default;
    PictureInput(files::FileDescriptor file, std::size_t size);
    static PictureInput readAll(int fd);

    std::size_t m_size = 0;
    files::FileDescriptor m_file{
        -1}; // a regular file, read as asked; -1 when the bytes are in memory
    mutable std::vector<unsigned char> m_read;
    // Every byte once they are in memory: in m_read, or where a viewing input was given them.
    mutable std::span<const unsigned char> m_bytes;
    mutable bool m_whole = false;
};

} // namespace pictures
