// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/metafile/MetafileHeader.h"

#include <span>

#include <QImage>
#include <QString>

namespace pictures {

// Draws a metafile in quadrino-metafile-renderer, a process of its own with limits on memory,
// processor and wall-clock time, so that a fault in the converter libraries cannot touch the
// program. Gives a Format_ARGB32 image of the natural size. Throws pictures::PictureError: Invalid
// when the file is damaged or the renderer crashed, hit a limit or returned anything but a
// picture of the size the file's header gives; Renderer when the renderer cannot be started, and
// with missingFontsMessage when libwmf has no fonts, which no file can mend.
QImage renderMetafileContained(MetafileKind kind, std::span<const unsigned char> file);

inline constexpr const char* missingFontsMessage =
    "Cannot draw Windows metafiles: libwmf finds no fonts (install fonts-urw-base35)";

// The renderer is looked for in the libexec folder beside the running program's bin folder,
// which holds in the build tree as well as the installed one. Tests whose programs live
// elsewhere name it here; an empty path goes back to looking beside the program.
void setMetafileRendererPath(const QString& path);
QString metafileRendererPath();

} // namespace pictures
