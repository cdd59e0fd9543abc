// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <span>
#include <string>

namespace fuzzing {

// Decodes a bitmap both ways the command line can, streamed (uncompressed, bit fields, RLE) and
// whole, and says how the two disagree: a pixel, the size, a refusal only one of them gives or
// the words of a refusal. Empty when they agree, and for input that is no bitmap, a layout that
// is only decoded whole, or a picture too large to decode twice quickly.
std::string streamedBitmapDifference(std::span<const unsigned char> bytes);

} // namespace fuzzing
