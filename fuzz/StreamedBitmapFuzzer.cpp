// SPDX-License-Identifier: GPL-2.0-or-later

// The command line's streamed bitmap readers against the whole-picture decoder of the same bytes:
// the same colour values, or the same refusal.
#include "fuzz/FuzzApplication.h"
#include "tests/support/StreamedComparison.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string difference = fuzzing::streamedBitmapDifference({data, size});
    if (!difference.empty()) {
        std::fprintf(stderr, "streamed and whole decoding differ: %s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
