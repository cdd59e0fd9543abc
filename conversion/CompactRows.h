// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"
#include "conversion/GrowableStorage.h"
#include "conversion/Picture.h"

#include <cstddef>
#include <vector>

namespace quadrino {

// The whole picture in memory, as the compact table's layout reads it: its rectangles look down
// into later rows. A run of equal rows is held once, so a flat picture or band costs one row, and
// the layout knows a repeated row by its pointer. While reading, the store also learns which
// colour's cells will carry no bgcolor: the background when some pixel has it, else the commonest
// colour, which the table itself then carries. A picture that holds its pixels is not copied:
// the rows are then its own, and the store must not outlive it.
class CompactRows {
public:
    CompactRows(const Picture& picture, ColorValue background);

    int width() const { return m_width; }
    int height() const { return m_height; }

    // The pixels of row y; a row equal to the one above gives the same pointer.
    const ColorValue* row(int y) const { return m_rows[static_cast<std::size_t>(y)]; }
    // Whether all pixels of row y have its first pixel's colour.
    bool rowIsFlat(int y) const { return m_rowIsFlat[static_cast<std::size_t>(y)]; }

    // The colour whose cells carry no bgcolor.
    ColorValue uncolored() const { return m_uncolored; }
    // True when no pixel has the background, so the table carries uncolored() itself.
    bool tableHasColor() const { return m_tableHasColor; }

private:
    int m_width;
    int m_height;
    // The pixels read, in huge pages where the system offers them: one page fault per 2 MiB
    // instead of one per 4 KiB when it is filled. Empty when the picture holds its pixels.
    detail::GrowableStorage m_pixels;
    std::vector<const ColorValue*> m_rows;
    // Learnt while each row was read, so that a flat row's tail is known without reading the row
    // again.
    std::vector<bool> m_rowIsFlat;
    ColorValue m_uncolored;
    bool m_tableHasColor = false;
};

} // namespace quadrino
