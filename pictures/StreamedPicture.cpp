// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/StreamedPicture.h"

#include <stdexcept>
#include <string>

namespace pictures {

StreamedPicture::StreamedPicture(int width, int height, bool holes)
    : Picture(width, height)
    , m_holes(holes) {}

void StreamedPicture::readRow(int y, quadrino::ColorValue* out) const {
    if (y != m_nextRow) {
        throw std::logic_error("streamed picture: row " + std::to_string(y) +
                               " asked for where row " + std::to_string(m_nextRow) +
                               " comes next; its rows are read once, top row first");
    }
    // Moved on before decoding: a row whose decoding failed cannot be asked for again, since the
    // decoder's state after a failure is of no use.
    ++m_nextRow;
    readNextRow(y, out);
}

} // namespace pictures
