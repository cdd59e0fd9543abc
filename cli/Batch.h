// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "cli/Options.h"

namespace cli {

// Runs the conversions the options ask for: one picture to standard output or -o, every picture
// to --output-dir, or every picture's size with --size. Several pictures are spread over a pool
// of worker threads, one per core; each failure is reported as one line on standard error and
// the others go on. Returns the exit status: 0 when every picture converted, 1 otherwise.
int runConversions(const Options& options);

} // namespace cli
