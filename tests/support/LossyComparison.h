// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace fuzzing {

// Reads bytes as a small picture with a request for a lossy compact table (a tolerance, a budget
// or both, and a background), converts it, and holds the result to what the lossy table promises:
// tolerance 0 writes the exact table byte for byte; the markup, read back cell by cell, shows the
// reduced picture exactly; the background's pixels stay and no painted pixel becomes one; the
// reported bytes are the output's and stay within the budget, or the budget is refused with a
// smallest size above it. Returns an empty string, or what went wrong.
std::string lossyDifference(std::span<const std::uint8_t> bytes);

} // namespace fuzzing
