#pragma once

#include "conversion/LineWriter.h"

#include <stdexcept>
#include <string>

namespace cli {

// A destination that could not be opened or written; what() is the system's reason alone.
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes to an open descriptor (standard output), retrying short writes.
class DescriptorSink final : public quadrino::ByteSink {
public:
    explicit DescriptorSink(int fd)
        : m_fd(fd) {}
    void write(const char* data, std::size_t size) override;

private:
    int m_fd;
};

// A file that changes only when the whole output is in it. The bytes go to a file without a name
// (O_TMPFILE, or a hidden temporary name where the file system lacks it) in the target's folder,
// which commit() syncs and renames over the target; until then, and on any failure, the target
// keeps what it held. A replaced file keeps its permission bits and, where allowed, its owner; a
// symbolic link stays a link and its target is replaced. A device or a pipe given by name (such as
// /dev/null) is written in place, since it cannot be replaced. Every failure throws OutputError.
class ReplacedFile final : public quadrino::ByteSink {
public:
    explicit ReplacedFile(const std::string& path);
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;
    ~ReplacedFile() override;

    void write(const char* data, std::size_t size) override;
    void commit();

private:
    std::string m_target;
    std::string m_temporaryName; // set while a named temporary file exists
    int m_fd = -1;
    bool m_inPlace = false;
    bool m_unnamed = false;
};

} // namespace cli
