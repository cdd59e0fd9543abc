// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <cstring>
#include <string>

#include <sys/mman.h>
#include <sys/stat.h>

namespace pictures::testing {

// What a stand-in reports goes into its standard output, a memfd the test has sized. Contained
// processes may not make files grow (RLIMIT_FSIZE is 0), so the text is written through a shared
// mapping, which that limit does not cover, and ends at the first NUL.
inline bool writeStandInOutput(const std::string& text) {
    struct stat status {};
    if (::fstat(1, &status) != 0 || static_cast<std::size_t>(status.st_size) <= text.size()) {
        return false;
    }
    const auto length = static_cast<std::size_t>(status.st_size);
    void* address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, 1, 0);
    if (address == MAP_FAILED) {
        return false;
    }
    std::memcpy(address, text.c_str(), text.size() + 1);
    ::munmap(address, length);
    return true;
}

} // namespace pictures::testing
