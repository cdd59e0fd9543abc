// SPDX-License-Identifier: GPL-2.0-or-later

// Started by hand with fork and execve rather than QProcess: the new process must get its
// resource limits, no_new_privs, its own process group and exactly three descriptors before it
// runs a single instruction of the program, which Qt 6.4's QProcess cannot arrange, and the
// caller must be able to wait with a deadline without an event loop.
#include "system/ContainedProcess.h"

#include "files/FileDescriptor.h"
#include "system/Sanitizers.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace sys {

using files::FileDescriptor;

namespace {

struct Limit {
    int resource;
    rlimit value;
};

// Everything the new process needs, prepared before fork: between fork and execve only
// async-signal-safe system calls may run, since another thread may have held a lock at the fork.
struct ChildPlan {
    char* const* argv;
    char* const* envp;
    int input;
    int output;
    int error;
    int report; // the write end of a close-on-exec pipe that carries errno if execve fails
    pid_t parent;
    int highestDescriptor;
    std::vector<Limit> limits;
};

[[noreturn]] void failInChild(int report) {
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(report, &error, sizeof error);
    ::_exit(127);
}

// Moves a descriptor to 4 or above so that the final dup2 calls onto 0 to 3 cannot overwrite a
// descriptor still to be moved.
int moveUp(int fd, int report) {
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 4);
    if (moved == -1) {
        failInChild(report);
    }
    return moved;
}

[[noreturn]] void becomeChild(const ChildPlan& plan) {
    int report = plan.report;
    sigset_t none;
    sigemptyset(&none);
    if (::sigprocmask(SIG_SETMASK, &none, nullptr) != 0 || ::setpgid(0, 0) != 0 ||
        ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
        failInChild(report);
    }
    if (::getppid() != plan.parent) {
        ::_exit(127); // the parent died before the death signal was armed
    }
    // A write past the size limit fails with EFBIG instead of killing the process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, nullptr);

    const int input = moveUp(plan.input, report);
    const int output = moveUp(plan.output, report);
    const int error = moveUp(plan.error, report);
    report = moveUp(report, report);
    if (::dup2(input, 0) == -1 || ::dup2(output, 1) == -1 || ::dup2(error, 2) == -1 ||
        ::dup3(report, 3, O_CLOEXEC) == -1) {
        failInChild(report);
    }
    report = 3;
    if (::close_range(4, ~0U, 0) != 0) {
        for (int fd = 4; fd <= plan.highestDescriptor; ++fd) {
            ::close(fd);
        }
    }
    for (const Limit& limit : plan.limits) {
        if (::setrlimit(limit.resource, &limit.value) != 0) {
            failInChild(report);
        }
    }
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        failInChild(report);
    }
    ::execve(plan.argv[0], plan.argv, plan.envp);
    failInChild(report);
}

std::vector<Limit> limitsOf(const ProcessLimits& limits) {
    const auto fixed = [](rlim_t value) { return rlimit{value, value}; };
    const auto cpu = static_cast<rlim_t>(std::max(limits.cpuSeconds, 1));
    std::vector<Limit> result = {
        {RLIMIT_CPU, {cpu, cpu + 1}},
        {RLIMIT_CORE, fixed(0)},
        {RLIMIT_FSIZE, fixed(0)},
        {RLIMIT_NOFILE, fixed(static_cast<rlim_t>(limits.openFiles))},
    };
    if (!builtWithAddressSanitizer && limits.addressSpaceBytes != 0) {
        result.push_back({RLIMIT_AS, fixed(static_cast<rlim_t>(limits.addressSpaceBytes))});
    }
    return result;
}

// The sanitizers read their options from the environment; without them a sanitizer build of the
// contained program would report leaks in system libraries that the tests' suppressions cover.
std::vector<std::string> environmentFor() {
    std::vector<std::string> environment;
    if (builtWithAddressSanitizer) {
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name)) {
                environment.push_back(std::string(name) + "=" + value);
            }
        }
    }
    return environment;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Waits until the process has ended, without reaping it; false when the deadline passed first.
bool awaitEnd(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        const FileDescriptor owner(pidfd);
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            pollfd ended{pidfd, POLLIN, 0};
            const int ready = ::poll(&ended, 1, static_cast<int>(left.count()));
            if (ready > 0) {
                return true;
            }
            if (ready < 0 && errno != EINTR) {
                return false;
            }
        }
    }
    // Kernels before 5.3 have no process descriptors: look every few milliseconds.
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno == EINTR) {
                continue;
            }
            return true; // nothing left to wait for
        }
        if (info.si_pid != 0) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        const timespec pause{0, 2'000'000};
        ::nanosleep(&pause, nullptr);
    }
}

ProcessOutcome reap(pid_t pid, bool timedOut) {
    // Whatever the process left behind in its group goes with it. The group is killed before the
    // process is reaped, while its zombie still holds the number, so no other group can have it.
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int status = 0;
    pid_t reaped = 0;
    do {
        reaped = ::waitpid(pid, &status, 0);
    } while (reaped == -1 && errno == EINTR);
    ProcessOutcome outcome;
    if (timedOut) {
        outcome.end = ProcessOutcome::End::TimedOut;
    } else if (reaped == pid && WIFEXITED(status)) {
        outcome.end = ProcessOutcome::End::Exited;
        outcome.code = WEXITSTATUS(status);
    } else {
        outcome.end = ProcessOutcome::End::Killed;
        outcome.code = reaped == pid && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return outcome;
}

[[noreturn]] void throwStartError(const std::string& program, int error) {
    throw ProcessStartError(program + ": " + std::strerror(error), error);
}

} // namespace

ProcessOutcome runContained(const std::string& program, const std::vector<std::string>& arguments,
                            int input, int output, const ProcessLimits& limits) {
    std::vector<std::string> argumentStrings{program};
    argumentStrings.insert(argumentStrings.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environmentStrings = environmentFor();
    const std::vector<char*> argv = pointersTo(argumentStrings);
    const std::vector<char*> envp = pointersTo(environmentStrings);

    // Our standard error is passed on for diagnostics; when it is closed, /dev/null stands in so
    // that the program's first open file cannot become its standard error.
    FileDescriptor nullDevice(-1);
    int error = 2;
    if (::fcntl(2, F_GETFD) == -1) {
        nullDevice.reset(::open("/dev/null", O_WRONLY | O_CLOEXEC));
        error = nullDevice.get();
        if (error == -1) {
            throwStartError(program, errno);
        }
    }
    std::array<int, 2> reportPipe{};
    if (::pipe2(reportPipe.data(), O_CLOEXEC) != 0) {
        throwStartError(program, errno);
    }
    FileDescriptor reportRead(reportPipe[0]);
    FileDescriptor reportWrite(reportPipe[1]);

    rlimit openFiles{};
    ::getrlimit(RLIMIT_NOFILE, &openFiles);
    const ChildPlan plan{
        argv.data(),
        envp.data(),
        input,
        output,
        error,
        reportWrite.get(),
        ::getpid(),
        static_cast<int>(std::min<rlim_t>(openFiles.rlim_cur, 65536)),
        limitsOf(limits),
    };
    const auto deadline = std::chrono::steady_clock::now() + limits.wallClock;
    const pid_t pid = ::fork();
    if (pid == -1) {
        throwStartError(program, errno);
    }
    if (pid == 0) {
        becomeChild(plan);
    }
    reportWrite.reset();

    // The pipe closes at execve: end of file means the program runs, an errno that it does not.
    int childError = 0;
    ssize_t got = 0;
    do {
        got = ::read(reportRead.get(), &childError, sizeof childError);
    } while (got == -1 && errno == EINTR);
    if (got == sizeof childError) {
        reap(pid, false);
        throwStartError(program, childError);
    }
    const bool ended = awaitEnd(pid, deadline);
    return reap(pid, !ended);
}

} // namespace sys
