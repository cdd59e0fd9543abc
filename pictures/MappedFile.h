#pragma once

#include <cstddef>
#include <span>

#include <QString>

namespace pictures {

// A regular file's bytes, mapped read-only for as long as the object lives. Mapping instead of
// reading keeps a bitmap of hundreds of megabytes out of the heap until it is decoded.
class MappedFile {
public:
    // Throws pictures::PictureError "Cannot open file \"%s\". %s" with the absolute path and the
    // system's reason.
    explicit MappedFile(const QString& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const unsigned char> bytes() const { return {m_data, m_size}; }

private:
    const unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace pictures
