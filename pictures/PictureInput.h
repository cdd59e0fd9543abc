#pragma once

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
    // Throws pictures::PictureError with the system's reason alone ("No such file or directory",
    // "Is a directory", "Permission denied"); the caller names the file.
    static PictureInput fromFile(const std::string& path);
    static PictureInput fromStandardInput();

    PictureInput(PictureInput&& other) noexcept;
    PictureInput& operator=(PictureInput&&) = delete;
    PictureInput(const PictureInput&) = delete;
    PictureInput& operator=(const PictureInput&) = delete;
    ~PictureInput();

    std::span<const unsigned char> bytes() const { return {m_data, m_size}; }

private:
    PictureInput() = default;
    static PictureInput readAll(int fd);

    const unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_mapped = false;
    std::vector<unsigned char> m_read;
};

} // namespace pictures
