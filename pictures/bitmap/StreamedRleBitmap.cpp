// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/bitmap/StreamedRleBitmap.h"

#include "pictures/ColorValueOf.h"
#include "pictures/bitmap/BitmapRows.h"

#include <utility>

namespace pictures {

// Expands one stored row of codes at a time into colours: decodeStored copies the row's codes into
// m_codes and decodes them to palette indices in m_indices, which colorAt and readNextRow then
// look up in m_colors. Both buffers are scratch space that the next call overwrites, so calls on
// one object must not overlap.
StreamedRleBitmap::StreamedRleBitmap(std::shared_ptr<const PictureInput> input,
                                     const BitmapLayout& layout)
    : StreamedPicture(layout.width, layout.height, false)
    , m_input(std::move(input))
    , m_rows(RleRows::bytesOf(*m_input), layout)
    , m_indices(static_cast<std::size_t>(layout.width)) {
    const std::vector<QRgb> palette = paddedPaletteOf(layout);
    // m_colors keeps 256 entries however short the palette is, so no index byte can reach past it.
    for (std::size_t i = 0; i < palette.size() && i < m_colors.size(); ++i) {
        m_colors[i] = colorValueOf(palette[i]);
    }
}

void StreamedRleBitmap::decodeStored(int stored) const {
    const std::size_t begin = m_rows.codesBegin(stored);
    m_codes.resize(m_rows.codesEnd(stored) - begin);
    m_input->copy(begin, m_codes.size(), m_codes.data());
    m_rows.decode(stored, m_codes, m_indices.data());
}

quadrino::ColorValue StreamedRleBitmap::colorAt(int x, int y) const {
    // Stored rows count from the bottom: with a height of 10, y = 0 is stored row 9. The whole row
    // is decoded for this one pixel.
    decodeStored(height() - 1 - y);
    return m_colors[m_indices[static_cast<std::size_t>(x)]];
}

void StreamedRleBitmap::readNextRow(int y, quadrino::ColorValue* out) const {
    decodeStored(height() - 1 - y);
    for (std::size_t x = 0; x < m_indices.size(); ++x) {
        out[x] = m_colors[m_indices[x]];
    }
}

} // namespace pictures
