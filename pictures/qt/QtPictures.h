// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/DecodedPicture.h"

#include <span>

namespace pictures {

// PNG, GIF, JPEG, WebP and TIFF through Qt's image readers: the first frame or page, decoded
// whole. Each reader's size is checked against the cap before it allocates anything. Throws
// pictures::PictureError: Invalid with Qt's reason where it has one worth showing, TooLarge, or
// NeedsPlugin for WebP and TIFF when Qt's plugins are not installed.
DecodedPicture decodeWithQt(std::span<const unsigned char> bytes, PictureFormat format);

} // namespace pictures
