// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "files/FileError.h"

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace files::testing {

// A fresh folder for one test, removed with everything in it afterwards.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }
    const std::filesystem::path& path() const { return m_path; }
    // Every name in the folder, hidden ones too, sorted.
    std::vector<std::string> names() const;

private:
    std::filesystem::path m_path;
};

void writeText(const std::filesystem::path& path, const std::string& text);
std::string contentsOf(const std::filesystem::path& path);
struct stat linkStatusOf(const std::filesystem::path& path);

// What a call failed with: the error number and step, or 0 when it did not fail.
struct Failure {
    int error = 0;
    FileError::Step step = FileError::Step::Opening;
    bool operator==(const Failure&) const = default;
};

template <typename Call> Failure failureOf(Call&& call) {
    try {
        call();
    } catch (const FileError& error) {
        return {error.error(), error.step()};
    }
    return {};
}

} // namespace files::testing
