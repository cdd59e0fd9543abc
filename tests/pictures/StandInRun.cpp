// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/pictures/StandInRun.h"

#include "files/FileDescriptor.h"

#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pictures::testing {

namespace {

// The file is exactly size bytes: contents first, then the zeros ftruncate fills in.
files::FileDescriptor memoryFile(const std::string& contents, std::size_t size) {
    files::FileDescriptor memory(::memfd_create("stand-in", MFD_CLOEXEC));
    // pwrite leaves the file position at 0, so a process given this descriptor as input reads from
    // the first byte.
    if (memory.get() == -1 || ::ftruncate(memory.get(), static_cast<off_t>(size)) != 0 ||
        ::pwrite(memory.get(), contents.data(), contents.size(), 0) !=
            static_cast<ssize_t>(contents.size())) {
        throw std::runtime_error("cannot make a memfd");
    }
    return memory;
}

} // namespace

StandInRun runStandIn(const std::string& program, const std::vector<std::string>& arguments,
                      const sys::ProcessLimits& limits, const std::string& input) {
    const files::FileDescriptor in = memoryFile(input, input.size());
    constexpr std::size_t outputSize = 64 * 1024;
    // Sized up front because writeStandInOutput refuses text that does not fit with its NUL: at
    // most 65535 bytes.
    const files::FileDescriptor out = memoryFile({}, outputSize);
    StandInRun run;
    const auto start = std::chrono::steady_clock::now();
    run.outcome = sys::runContained(program, arguments, in.get(), out.get(), limits);
    run.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    std::string text(outputSize, '\0');
    if (::pread(out.get(), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("cannot read a memfd");
    }
    // Without a NUL, find gives npos and the whole buffer is kept.
    run.output = text.substr(0, text.find('\0'));
    return run;
}

std::string reported(const std::string& report, const std::string& name) {
    const std::string key = name + "=";
    // Matched only at a line's start, so "files" cannot hit "open_files=". In "a=1\ncpu=5\n",
    // "cpu" is found at 3 (the newline), its '=' at 7, and the value is the one character at 8.
    std::size_t at = report.starts_with(key) ? 0 : report.find("\n" + key);
    if (at == std::string::npos) {
        return "(missing)";
    }
    at = report.find('=', at) + 1;
    return report.substr(at, report.find('\n', at) - at);
}

// The count includes the descriptor the iterator itself holds on the folder, so compare it only
// with another call's.
int openDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

bool hasChildren() {
    siginfo_t info{};
    // WNOHANG gives 0 even while children still run, and WNOWAIT leaves an ended one to be reaped;
    // only ECHILD means none.
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 || errno != ECHILD;
}

} // namespace pictures::testing
