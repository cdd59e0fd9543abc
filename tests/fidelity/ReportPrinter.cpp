// SPDX-License-Identifier: GPL-2.0-or-later

// Prints the rows measured in this run of the program once its tests are over, so that the test
// log holds the report as one table.

#include "tests/fidelity/FidelityReport.h"

#include <iostream>

#include <gtest/gtest.h>

namespace fidelity {
namespace {

class ReportPrinter : public ::testing::Environment {
public:
    void TearDown() override {
        if (!sessionReport().empty()) {
            std::cout << "\nBrowser fidelity report\n"
                      << reportTable(sessionReport()) << std::flush;
        }
    }
};

// GoogleTest owns and deletes the environment.
[[maybe_unused]] const ::testing::Environment* const reportPrinter =
    ::testing::AddGlobalTestEnvironment(new ReportPrinter);

} // namespace
} // namespace fidelity
