// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/metafile/MetafileHeader.h"

#include <span>

#include <QImage>

namespace pictures {

// Metafiles are turned into SVG by Debian's converters (libemf2svg for enhanced metafiles,
// libwmf for Windows metafiles) and drawn with Qt SVG. These libraries trust their input, so
// only the renderer process calls this code; the programs go through renderMetafileContained.

// Draws a metafile whose frame readMetafileFrame gave onto target, a transparent image of the
// frame's size. Clearing is the caller's: the renderer draws into a new memfd, whose zeroes are
// transparent ARGB32 already, so the pages the drawing leaves out are never touched. False when
// a converter or Qt SVG refuses the file.
bool drawMetafile(MetafileKind kind, std::span<const unsigned char> file,
                  const MetafileFrame& frame, QImage& target);

// libwmf resolves its default font before it reads a single record, and without any font (Debian's
// fonts-urw-base35, which libwmf only recommends) it refuses every file, text or not. True when
// even an empty metafile known to be good cannot be read, which tells that apart from a damaged
// file.
bool libwmfLacksFonts();

// The same in a new Format_ARGB32 image of the natural size; a null image for a damaged file.
QImage renderMetafileHere(MetafileKind kind, std::span<const unsigned char> file);

} // namespace pictures
