#pragma once

#include <span>

#include <QImage>

namespace pictures {

// Decodes a Windows icon (.ico) held in memory with Qt's ICO reader, or returns a null image. Of
// several sizes in one file, the one nearest to 32 x 32 (the standard icon size) is taken.
QImage decodeIcon(std::span<const unsigned char> file);

} // namespace pictures
