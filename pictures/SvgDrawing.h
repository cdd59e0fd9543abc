#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace pictures {

// Draws an SVG document onto a transparent Format_ARGB32 image of the given size, stretching the
// document's view box over the whole image. Returns a null image for a document Qt cannot parse.
QImage drawSvg(const QByteArray& svg, QSize size);

} // namespace pictures
