// SPDX-License-Identifier: GPL-2.0-or-later

// The lossy compact table on small pictures read from the input: tolerance 0 must write the exact
// table, and every table must show exactly the reduced picture it reports, within its budget.
#include "tests/support/LossyComparison.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string difference = fuzzing::lossyDifference({data, size});
    if (!difference.empty()) {
        std::fprintf(stderr, "lossy compact table: %s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
