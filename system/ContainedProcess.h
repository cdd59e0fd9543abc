// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace sys {

// What a contained process may use before it is stopped.
struct ProcessLimits {
    // From the start until the process is killed, however little processor time it uses.
    std::chrono::milliseconds wallClock{5000};
    // Processor time: SIGXCPU at this many seconds, SIGKILL a second later.
    int cpuSeconds = 4;
    // Address space in bytes, 0 for no limit. Not applied in AddressSanitizer builds, which
    // reserve terabytes of address space for their shadow memory.
    std::uint64_t addressSpaceBytes = 0;
    // Open descriptors, counting the three it is given.
    int openFiles = 64;
};

struct ProcessOutcome {
    enum class End { Exited, Killed, TimedOut };
    End end = End::Killed;
    // The exit status for Exited, the signal for Killed.
    int code = 0;

    bool succeeded() const { return end == End::Exited && code == 0; }
};

// The program could not be started: errno of the failed call in the new process or before it.
class ProcessStartError : public std::runtime_error {
public:
    ProcessStartError(const std::string& what, int error)
        : std::runtime_error(what)
        , m_error(error) {}
    int error() const { return m_error; }

private:
    int m_error;
};

// Runs program with the arguments, an empty environment (only the sanitizers' options are passed
// on in sanitizer builds) and no descriptors but input as 0, output as 1 and our standard error
// as 2, in a process group of its own, with no_new_privs set, no core dumps, no file growth and
// the limits above; it is killed if we die first. Waits until it ends or the wall-clock limit
// passes, then kills what is left of its process group and reaps it, so no process or descriptor
// outlives the call. Throws ProcessStartError when the program cannot be started.
ProcessOutcome runContained(const std::string& program, const std::vector<std::string>& arguments,
                            int input, int output, const ProcessLimits& limits);

} // namespace sys
