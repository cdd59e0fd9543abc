// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <cstddef>
#include <filesystem>

#include <sys/stat.h>

namespace files {

// Whether opening a FIFO that no program reads yet waits for a reader, as a shell's redirection
// does, or fails at once with ENXIO ("No such device or address"), as a window must, which cannot
// hang on a save.
enum class ReaderWait { Wait, Fail };

// Where the bytes of a file being written go, one rule for every writer:
// - A regular file, a name not taken yet, or a symbolic link to either, is replaced safely: the
//   bytes go to a file without a name (O_TMPFILE, or a hidden temporary name where the file system
//   lacks it) in the target's folder, which commit() syncs and renames over the target. Until
//   then, and on any failure, the target keeps what it held and no temporary file stays behind. A
//   replaced file keeps its permission bits and, where the system allows, its owner and group; a
//   file the writer could not open for writing is refused (EACCES), although renaming needs only
//   its folder to be writable. A symbolic link stays a link and the file it leads to is replaced
//   (a dangling one gets that file created).
// - A directory is refused with EISDIR.
// - Anything else, a device (/dev/null, a terminal), a FIFO or a name for an open descriptor
//   (/dev/stdout while it is a pipe), is opened and written in place: it cannot be replaced by a
//   regular file without breaking whatever relies on it, and doing so would need rights over its
//   folder (/dev) that writing to it does not. Nothing is held back there: bytes written before a
//   failure stay written. A pipe whose reader has gone fails with EPIPE, never with SIGPIPE.
// Every failure throws FileError with the step it happened at.
class ReplacedFile {
public:
    explicit ReplacedFile(const std::filesystem::path& path, ReaderWait wait = ReaderWait::Wait);
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;
    // Without a commit the target is left as it was (a device keeps what it was sent).
    ~ReplacedFile();

    void write(const char* data, std::size_t size);
    // Puts the written bytes in place of the target; throws when they cannot be, leaving it as it
    // was.
    void commit();

    // Whether the bytes go straight to the target (a device, a FIFO) instead of replacing it.
    bool inPlace() const { return m_inPlace; }

private:
    void openInPlace(const std::filesystem::path& path, ReaderWait wait);
    void openBeside(const struct stat* replaced);

    std::filesystem::path m_target;
    std::filesystem::path m_temporaryName; // set while a named temporary file exists
    int m_fd = -1;
    bool m_inPlace = false;
    bool m_unnamed = false;
};

} // namespace files
