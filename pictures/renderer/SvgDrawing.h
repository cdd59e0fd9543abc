#pragma once

#include <QByteArray>
#include <QImage>

namespace pictures {

// Clears target to transparent and draws an SVG document over the whole of it, stretching the
// document's view box. False, with target untouched, for a document Qt cannot parse.
bool drawSvg(const QByteArray& svg, QImage& target);

} // namespace pictures
