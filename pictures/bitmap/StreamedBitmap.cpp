// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/bitmap/StreamedBitmap.h"

#include <utility>
#include <vector>

namespace pictures {

// Serves colours by decoding whole rows through one reader, whose buffers change even in const
// calls, so calls on one object must not overlap.
StreamedBitmap::StreamedBitmap(std::shared_ptr<const PictureInput> input, BitmapLayout layout)
    : StreamedPicture(layout.width, layout.height, false)
    , m_input(std::move(input))
    , m_reader(RleRows::bytesOf(*m_input), std::move(layout)) {}

quadrino::ColorValue StreamedBitmap::colorAt(int x, int y) const {
    // The reader writes a full row, so even one pixel needs width() values of room.
    std::vector<quadrino::ColorValue> row(static_cast<std::size_t>(width()));
    m_reader.readColorValues(y, row.data());
    return row[static_cast<std::size_t>(x)];
}

// y counts from the top, whichever way the file stores its rows.
void StreamedBitmap::readNextRow(int y, quadrino::ColorValue* out) const {
    m_reader.readColorValues(y, out);
}

} // namespace pictures
