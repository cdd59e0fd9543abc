// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <span>
#include <string>

namespace fuzzing {

// Decodes a picture both ways the command line can, streamed and whole, and says how the two
// disagree: a pixel, a hole, the size, a refusal only one of them gives or the words of a
// refusal. Every format that streams is compared: bitmaps (uncompressed, bit fields, RLE), PNG
// that is not interlaced (libpng's rows against Qt's whole picture) and raw Netpbm. Empty when
// they agree, and for any other input, a picture only decoded whole, or one too large to decode
// twice quickly.
std::string streamedDifference(std::span<const unsigned char> bytes);

// The same for bitmaps only: empty for anything else.
std::string streamedBitmapDifference(std::span<const unsigned char> bytes);

} // namespace fuzzing
