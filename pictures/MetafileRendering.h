#pragma once

#include <span>

#include <QImage>

namespace pictures {

// Metafiles are turned into SVG by Debian's converters (libemf2svg for enhanced metafiles,
// libwmf for Windows metafiles) and drawn with Qt SVG onto a transparent image of the
// metafile's natural size, taken from its header. A null image means the file is damaged.
QImage renderEnhancedMetafile(std::span<const unsigned char> file);

// Also throws PictureError with missingFontsMessage when libwmf cannot start at all for want of
// fonts, which no file can mend.
QImage renderMetafile(std::span<const unsigned char> file);

inline constexpr const char* missingFontsMessage =
    "Cannot draw Windows metafiles: libwmf finds no fonts (install fonts-urw-base35)";

} // namespace pictures
