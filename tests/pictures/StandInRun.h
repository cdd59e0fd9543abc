// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "system/ContainedProcess.h"

#include <chrono>
#include <string>
#include <vector>

namespace pictures::testing {

// A stand-in's run: how it ended, what it wrote, how long it took.
struct StandInRun {
    sys::ProcessOutcome outcome;
    std::string output;
    std::chrono::milliseconds took{};
};

// Runs program contained with input as its standard input and a fresh 64 KiB memfd as its
// standard output.
StandInRun runStandIn(const std::string& program, const std::vector<std::string>& arguments,
                      const sys::ProcessLimits& limits = {}, const std::string& input = {});

// The value of a "name=value" line of a report, or "(missing)".
std::string reported(const std::string& report, const std::string& name);

// Descriptors open in this process, and whether it has any child left, reaped or not.
int openDescriptors();
bool hasChildren();

} // namespace pictures::testing
