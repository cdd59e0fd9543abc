// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <stdexcept>

namespace files {

// A call on a file that the system refused. what() is the system's reason alone ("Permission
// denied", "No space left on device"): the caller knows which file it was and how to say so.
class FileError : public std::runtime_error {
public:
    // Where a replacement failed: its target refused (opening), its bytes not stored (writing and
    // syncing: a full disk, a file size limit), or the finished file not put in place (committing).
    // A window tells a refused target from a full disk; a command line prints the reason alone.
    enum class Step { Opening, Writing, Committing };

    explicit FileError(int error, Step step = Step::Opening);

    int error() const noexcept { return m_error; }
    Step step() const noexcept { return m_step; }

private:
    int m_error;
    Step m_step;
};

} // namespace files
