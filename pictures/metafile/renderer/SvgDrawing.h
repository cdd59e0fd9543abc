// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QByteArray>
#include <QImage>

namespace pictures {

// Draws an SVG document over the whole of target, stretching the document's view box; what the
// document leaves out keeps target's pixels. False, with target untouched, for a document Qt
// cannot parse.
bool drawSvg(const QByteArray& svg, QImage& target);

} // namespace pictures
