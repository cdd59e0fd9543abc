// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fidelity {

struct ReportRow {
    std::string picture;
    std::string conversion;
    std::string browser;
    std::string mode;
    std::string sanitizer; // "raw" when the fragment went to the page as saved
    std::int64_t differing;
    std::int64_t compared;
};

// The rows as an aligned text table with a header line.
std::string reportTable(const std::vector<ReportRow>& rows);

// Every row measured in this run of the program, for the summary printed at its end.
std::vector<ReportRow>& sessionReport();

} // namespace fidelity
