// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/StreamedRows.h"

#include "pictures/ColorValueOf.h"

#include <utility>

namespace pictures {

// The base class is initialised first, so the size is read from reader before m_reader takes it
// over.
StreamedRows::StreamedRows(std::shared_ptr<const PictureInput> input,
                           std::unique_ptr<RowReader> reader, bool holes)
    : StreamedPicture(reader->width(), reader->height(), holes)
    , m_input(std::move(input))
    , m_reader(std::move(reader)) {}

// Goes to m_reader directly, so the count of rows already read does not move; a hole gives its
// stored colour here.
quadrino::ColorValue StreamedRows::colorAt(int x, int y) const {
    std::vector<quadrino::ColorValue> row(static_cast<std::size_t>(width()));
    m_reader->readColorValues(y, row.data());
    return row[static_cast<std::size_t>(x)];
}

void StreamedRows::readNextRow(int y, quadrino::ColorValue* out) const {
    // Without holes alpha is not needed, and the reader can fill out directly.
    if (!hasHoles()) {
        m_reader->readColorValues(y, out);
        return;
    }
    m_pixels.resize(static_cast<std::size_t>(width()));
    m_reader->readRow(y, m_pixels.data());
    const quadrino::ColorValue hole = holeValue();
    for (std::size_t x = 0; x < m_pixels.size(); ++x) {
        // Only alpha 0 is a hole: alpha 1 still gives its stored colour, unblended.
        out[x] = qAlpha(m_pixels[x]) == 0 ? hole : colorValueOf(m_pixels[x]);
    }
}

} // namespace pictures
