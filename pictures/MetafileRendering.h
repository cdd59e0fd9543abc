#pragma once

#include <span>

#include <QImage>

namespace pictures {

// Metafiles are turned into SVG by Debian's converters (libemf2svg for enhanced metafiles,
// libwmf for Windows metafiles) and drawn with Qt SVG onto a transparent image of the
// metafile's natural size, taken from its header. A null image means the file is damaged.
QImage renderEnhancedMetafile(std::span<const unsigned char> file);
QImage renderMetafile(std::span<const unsigned char> file);

} // namespace pictures
