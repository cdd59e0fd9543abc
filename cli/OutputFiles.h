// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/LineWriter.h"
#include "files/ReplacedFile.h"

#include <string>

namespace cli {

// Writes to an open descriptor (standard output), retrying short writes. Failures throw
// files::FileError with the system's reason.
class DescriptorSink final : public quadrino::ByteSink {
public:
    explicit DescriptorSink(int fd)
        : m_fd(fd) {}
    void write(const char* data, std::size_t size) override;

private:
    int m_fd;
};

// An output file named on the command line, by files::ReplacedFile's rule: a regular file changes
// only once commit() has put the whole output in it, a device or a FIFO is written in place (a
// FIFO waits for its reader, as a shell's redirection would). Failures throw files::FileError.
class OutputFileSink final : public quadrino::ByteSink {
public:
    explicit OutputFileSink(const std::string& path)
        : m_file(path, files::ReaderWait::Wait) {}
    void write(const char* data, std::size_t size) override { m_file.write(data, size); }
    void commit() { m_file.commit(); }

private:
    files::ReplacedFile m_file;
};

} // namespace cli
