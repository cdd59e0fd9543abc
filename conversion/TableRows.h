// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"
#include "conversion/ConversionRequest.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace quadrino {

// Writes the row lines of both table conversions into caller-provided memory. A row line is its
// opening tag (rowOpening(), added as a line of its own before the row's pixels are read) followed
// by the cells and "</tr>" (writeCells()). Anything that holds a char range can consume the rows:
// the OutputBuffer does, and so does the LineWriter that hands rows on to a file.
class TableRows {
public:
    // The plain table: width cells in the first row, runs merged with colspan in later rows; the
    // request's percentage options shape the rows' heights and the first row's widths.
    static TableRows forTable(int width, int height, ColorValue background,
                              const ConversionRequest& request);
    // The style-sheet table: runs merged in every row, no widths.
    static TableRows forStyleSheet(int width, ColorValue background,
                                   const ConversionRequest& request);

    std::string_view rowOpening() const { return m_rowOpening; }

    // Bytes of room writeCells() needs at out for any row; covers the longest possible row plus
    // the few bytes that fixed-size stores may write past the end of the text.
    std::size_t roomForCells() const { return m_roomForCells; }

    // Writes the cells of row y (pixels holds its width colour values) and "</tr>"; returns the
    // end of the text.
    char* writeCells(int y, const ColorValue* pixels, char* out) const;

private:
    TableRows() = default;

    int m_width = 0;
    ColorValue m_background = 0;
    bool m_widthCellsInFirstRow = false;
    std::string m_rowOpening;
    // First-row cells: m_widthCellPrefix, then for a coloured cell m_widthCellColor + hex + "\"",
    // then "></td>".
    std::string m_widthCellPrefix;
    std::size_t m_roomForCells = 0;
};

} // namespace quadrino
