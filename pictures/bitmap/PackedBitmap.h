// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <span>

namespace pictures {

// A packed device-independent bitmap, as metafile records carry one: an info header, its masks
// and colour table, then the pixels, without the 14-byte file header of a .bmp file. True when
// our own bitmap decoder reads it completely, with the colour table in RGB entries; the
// converters' bitmap readers trust these headers, so anything less never reaches them.
bool wellFormedPackedBitmap(std::span<const unsigned char> bitmap);

} // namespace pictures
