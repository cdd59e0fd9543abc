// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/bitmap/BitmapHeader.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pictures {

class PictureInput;

// The codes of an RLE8 or RLE4 bitmap, checked from end to end once and then indexed by row, so
// that each row can be decoded on its own and in any order. Rows are stored bottom row first and
// a delta may carry the cursor across rows, so every row keeps where its first code lies and the
// x at which that code starts drawing. The whole-picture decoder and the streamed reader both
// decode through here, so the two cannot disagree.
//
// The rules: runs and literals may reach past the end of their row, as they do from writers that
// encode every row at its padded width, and those pixels are dropped; a delta that jumps past the
// padded row, or any code that would draw above the top row, makes the stream bad; a stream that
// ends before its end-of-bitmap code is truncated. Pixels no code draws are palette index 0.
class RleRows {
public:
    // Checks every code of the file's RLE data for layout (a layout parseBitmapHeader accepted,
    // RLE8 or RLE4), leaving the rows ready to decode. The file is copied a stretch at a time, so
    // the check need not hold all of it. Throws the bitmap's Invalid pictures::PictureError
    // naming what is wrong with the data, or the Unreadable one when the file cannot be read.
    RleRows(const PictureInput& file, const BitmapLayout& layout);

    // The byte range [begin, end) of the file that the codes of stored row (0 = bottom row)
    // occupy; empty for a row that no code reaches.
    std::size_t codesBegin(int storedRow) const { return m_rows[index(storedRow)].begin; }
    std::size_t codesEnd(int storedRow) const { return m_rows[index(storedRow)].end; }

    // Writes the width palette indices of stored row (0 = bottom row) to out, from the row's
    // codes: the file's bytes [codesBegin, codesEnd).
    void decode(int storedRow, std::span<const unsigned char> codes, unsigned char* out) const;

private:
    struct Row {
        std::size_t begin = 0;
        std::size_t end = 0;
        std::int64_t x = 0; // where the row's first code starts drawing
    };

    static std::size_t index(int storedRow) { return static_cast<std::size_t>(storedRow); }
    BitmapProblem check(const PictureInput& file);

    std::size_t m_start;
    std::int64_t m_width;
    std::int64_t m_height;
    std::int64_t m_paddedWidth;
    bool m_four;
    std::vector<Row> m_rows;
};

} // namespace pictures
