// SPDX-License-Identifier: GPL-2.0-or-later

// Every picture the command line streams (bitmaps, PNG that is not interlaced, raw Netpbm) against
// the whole-picture decoding of the same bytes: the same colour values and holes, or the same
// refusal. A PNG is read by libpng a row at a time and by Qt whole, so this is where the two
// PNG readers are held to one another.
#include "fuzz/FuzzApplication.h"
#include "tests/support/StreamedComparison.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string difference = fuzzing::streamedDifference({data, size});
    if (!difference.empty()) {
        std::fprintf(stderr, "streamed and whole decoding differ: %s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
