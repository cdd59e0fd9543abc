// SPDX-License-Identifier: GPL-2.0-or-later

// The process that metafiles are drawn in: what it is given, the limits it runs under, how every
// way it can end is told apart, and that nothing of it outlives the call. Also the system call
// filter the renderer installs on itself.
#include "system/ContainedProcess.h"

#include "system/Sanitizers.h"
#include "tests/pictures/StandInRun.h"
#include "tests/pictures/TemporaryFiles.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <QFile>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace pictures::testing {
namespace {

using namespace sys;

using namespace std::chrono_literals;
using End = ProcessOutcome::End;

const std::string standIn = QUADRINO_STAND_IN;
const std::string filterProbe = QUADRINO_SYSCALL_FILTER_PROBE;

std::string expectedVariables() {
    int count = 0;
    if (builtWithAddressSanitizer) {
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            count += std::getenv(name) != nullptr ? 1 : 0;
        }
    }
    return std::to_string(count);
}

TEST(ContainedProcess, GetsOnlyItsInputOutputErrorAndLimits) {
    // A descriptor of ours that is not closed on exec must not reach it either.
    int leaky[2] = {-1, -1};
    ASSERT_EQ(::pipe(leaky), 0);
    ProcessLimits limits;
    limits.cpuSeconds = 3;
    limits.addressSpaceBytes = 512u << 20;
    limits.openFiles = 32;
    const StandInRun run = runStandIn(standIn, {"report"}, limits, "metafile bytes");
    ::close(leaky[0]);
    ::close(leaky[1]);

    ASSERT_TRUE(run.outcome.succeeded()) << run.output;
    const auto fact = [&](const char* name) { return reported(run.output, name); };
    EXPECT_EQ(fact("variables"), expectedVariables());
    EXPECT_EQ(fact("home"), "(missing)");
    EXPECT_EQ(fact("descriptors"), "0,1,2,");
    EXPECT_EQ(fact("input"), "metafile bytes");
    EXPECT_EQ(fact("no_new_privs"), "1");
    EXPECT_EQ(fact("own_group"), "1");
    EXPECT_EQ(fact("cpu"), "3");
    EXPECT_EQ(fact("file_size"), "0");
    EXPECT_EQ(fact("core"), "0");
    EXPECT_EQ(fact("open_files"), "32");
    EXPECT_EQ(fact("address_space"), builtWithAddressSanitizer ? "unlimited" : "536870912");
}

TEST(ContainedProcess, EveryWayOfEndingIsToldApartAndLeavesNothingBehind) {
    ProcessLimits quick;
    quick.wallClock = 300ms;
    // A second of processor time can take many seconds on a busy machine; the wall-clock limit
    // stays out of its way so that the processor limit is what ends it.
    ProcessLimits littleProcessor;
    littleProcessor.cpuSeconds = 1;
    littleProcessor.wallClock = 120s;
    const struct {
        const char* behaviour;
        ProcessLimits limits;
        End end;
        std::vector<int> codes; // what the exit status or signal may be
        std::chrono::milliseconds within;
    } cases[] = {
        {"report", {}, End::Exited, {0}, 5s},
        {"exit-1", {}, End::Exited, {1}, 5s},
        {"abort", {}, End::Killed, {SIGABRT}, 5s},
        {"sleep", quick, End::TimedOut, {0}, 5s},
        // SIGXCPU at the soft limit; SIGKILL at the hard one if it were caught.
        {"spin", littleProcessor, End::Killed, {SIGXCPU, SIGKILL}, 120s},
    };
    const int descriptorsBefore = openDescriptors();
    for (const auto& sample : cases) {
        const StandInRun run = runStandIn(standIn, {sample.behaviour}, sample.limits);
        EXPECT_EQ(run.outcome.end, sample.end) << sample.behaviour;
        EXPECT_NE(std::find(sample.codes.begin(), sample.codes.end(), run.outcome.code),
                  sample.codes.end())
            << sample.behaviour << " ended with " << run.outcome.code;
        EXPECT_LT(run.took, sample.within) << sample.behaviour;
        EXPECT_FALSE(hasChildren()) << sample.behaviour;
        EXPECT_EQ(openDescriptors(), descriptorsBefore) << sample.behaviour;
    }
}

TEST(ContainedProcess, WhatItLeavesInItsGroupIsKilled) {
    const StandInRun run = runStandIn(standIn, {"leave-a-child"});
    ASSERT_TRUE(run.outcome.succeeded());
    const pid_t left = std::stoi(run.output);
    ASSERT_GT(left, 0);
    // SIGKILL takes effect a moment after it is sent: gone, or a zombie waiting for whoever
    // adopted it, soon.
    const auto stateOf = [&] {
        std::ifstream status("/proc/" + std::to_string(left) + "/stat");
        std::string pid, name, state;
        return status >> pid >> name >> state ? state : "gone";
    };
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (stateOf() != "gone" && stateOf() != "Z" && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(stateOf() == "gone" || stateOf() == "Z") << stateOf();
}

TEST(ContainedProcess, MemoryBeyondTheAddressSpaceLimitIsRefused) {
    if (builtWithAddressSanitizer) {
        GTEST_SKIP() << "no address-space limit in AddressSanitizer builds";
    }
    ProcessLimits limits;
    limits.addressSpaceBytes = 256u << 20;
    EXPECT_EQ(runStandIn(standIn, {"allocate", "16"}, limits).output, "allocated");
    EXPECT_EQ(runStandIn(standIn, {"allocate", "1024"}, limits).output, "refused");
}

TEST(ContainedProcess, AProgramThatCannotStartIsAnError) {
    const TemporaryFiles files;
    const QString notExecutable = files.write("renderer", "#!/bin/sh\n");
    const struct {
        std::string program;
        int error;
    } cases[] = {
        {files.path("absent").toStdString(), ENOENT},
        {notExecutable.toStdString(), EACCES},
    };
    for (const auto& sample : cases) {
        try {
            runStandIn(sample.program, {});
            ADD_FAILURE() << sample.program << " started";
        } catch (const ProcessStartError& error) {
            EXPECT_EQ(error.error(), sample.error) << sample.program;
        }
        EXPECT_FALSE(hasChildren()) << sample.program;
    }
}

TEST(SyscallFilter, RefusesProgramsSocketsAndChangesToFilesButNotReading) {
    const TemporaryFiles files;
    files.write("existing", "kept");
    const StandInRun run = runStandIn(filterProbe, {files.path("").toStdString()});
    ASSERT_TRUE(run.outcome.succeeded()) << run.output;
    const struct {
        const char* attempt;
        int error;
    } cases[] = {
        {"read", 0},
        {"create", EACCES},
        {"read_write", EACCES},
        {"mkdir", EPERM},
        {"unlink", EPERM},
        {"inet_socket", EPERM},
        {"unix_socket", EPERM},
        {"exec", EPERM},
        // LeakSanitizer needs to signal its tracer, so sanitizer builds allow it.
        {"signal_parent", builtWithAddressSanitizer ? 0 : EPERM},
        {"signal_self", 0},
        {"new_session", EPERM},
    };
    for (const auto& sample : cases) {
        EXPECT_EQ(reported(run.output, sample.attempt), std::to_string(sample.error))
            << sample.attempt;
    }
    EXPECT_FALSE(QFile::exists(files.path("created")));
    EXPECT_FALSE(QFile::exists(files.path("folder")));
    EXPECT_TRUE(QFile::exists(files.path("existing")));
}

TEST(SyscallFilter, AFilteredProcessCanStillAbort) {
    const StandInRun run = runStandIn(filterProbe, {"abort"});
    EXPECT_EQ(run.outcome.end, End::Killed);
    EXPECT_EQ(run.outcome.code, SIGABRT);
}

} // namespace
} // namespace pictures::testing
