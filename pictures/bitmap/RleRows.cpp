// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/bitmap/RleRows.h"

#include "pictures/PictureInput.h"

#include <algorithm>
#include <cstring>

namespace pictures {

namespace {

// Codes come in byte pairs: a run (count, colour), or an escape (0, kind) where kind 0 ends the
// line, 1 the bitmap, 2 starts a delta (dx, dy follow) and any larger kind is that many literal
// pixels, padded to a 16-bit boundary.
constexpr unsigned endOfLine = 0;
constexpr unsigned endOfBitmap = 1;
constexpr unsigned delta = 2;

// How much of the file the check holds at a time.
constexpr std::size_t stretch = std::size_t{1} << 16;

// The bytes the check walks through, a stretch at a time from its source.
class Walk {
public:
    explicit Walk(const PictureInput& file)
        : m_file(file) {}

    // The byte at, where at + 1 is inside the file too: code bytes are read in pairs.
    unsigned char pairAt(std::size_t at, int second) {
        if (at < m_begin || at + 2 > m_begin + m_bytes.size()) {
            m_begin = at;
            m_bytes.resize(std::min(stretch, m_file.size() - at));
            m_file.copy(at, m_bytes.size(), m_bytes.data());
        }
        return m_bytes[at - m_begin + static_cast<std::size_t>(second)];
    }

private:
    const PictureInput& m_file;
    std::size_t m_begin = 0;
    std::vector<unsigned char> m_bytes;
};

std::size_t literalBytes(unsigned count, bool four) {
    const std::size_t bytes = four ? (count + 1) / 2 : count;
    return bytes + bytes % 2;
}

} // namespace

RleRows::RleRows(const PictureInput& file, const BitmapLayout& layout)
    : m_start(layout.pixelOffset)
    , m_width(layout.width)
    , m_height(layout.height)
    // Writers that encode each row at its padded width (ImageMagick among them) stand anywhere
    // up to here; a delta may take the cursor that far, but a jump further right means the
    // stream's rows do not fit the picture.
    , m_paddedWidth(static_cast<std::int64_t>(layout.stride * 8 / layout.bitCount))
    , m_four(layout.compression == BitmapCompression::Rle4)
    , m_rows(static_cast<std::size_t>(layout.height)) {
    const BitmapProblem problem = check(file);
    if (problem != BitmapProblem::None) {
        refuseBitmap(problem);
    }
}

BitmapProblem RleRows::check(const PictureInput& file) {
    const std::size_t end = file.size();
    Walk walk(file);
    std::size_t at = m_start;
    // x and y count from the bottom-left corner, as the codes do. x may pass the row's end: runs
    // and literals keep counting there.
    std::int64_t x = 0;
    std::int64_t y = 0;
    const auto open = [&]() {
        if (y < m_height) {
            m_rows[static_cast<std::size_t>(y)] = {at, at, x};
        }
    };
    const auto close = [&]() {
        if (y < m_height) {
            m_rows[static_cast<std::size_t>(y)].end = at;
        }
    };
    open();
    while (true) {
        if (end - at < 2) {
            return BitmapProblem::RleTruncated;
        }
        const unsigned first = walk.pairAt(at, 0);
        const unsigned second = walk.pairAt(at, 1);
        at += 2;
        if (first > 0) {
            // Nothing may be drawn above the top row.
            if (y >= m_height) {
                return BitmapProblem::BadRle;
            }
            x += first;
        } else if (second == endOfLine) {
            close();
            x = 0;
            ++y;
            if (y > m_height) {
                return BitmapProblem::BadRle;
            }
            open();
        } else if (second == endOfBitmap) {
            close();
            return BitmapProblem::None;
        } else if (second == delta) {
            if (end - at < 2) {
                return BitmapProblem::RleTruncated;
            }
            const unsigned dx = walk.pairAt(at, 0);
            const unsigned dy = walk.pairAt(at, 1);
            at += 2;
            if (dy > 0) {
                close();
            }
            x += dx;
            y += dy;
            if (x > m_paddedWidth || y > m_height) {
                return BitmapProblem::BadRle;
            }
            if (dy > 0) {
                open();
            }
        } else {
            const std::size_t padded = literalBytes(second, m_four);
            if (end - at < padded) {
                return BitmapProblem::RleTruncated;
            }
            if (y >= m_height) {
                return BitmapProblem::BadRle;
            }
            x += second;
            at += padded;
        }
    }
}

void RleRows::decode(int storedRow, std::span<const unsigned char> codes,
                     unsigned char* out) const {
    std::memset(out, 0, static_cast<std::size_t>(m_width));
    const Row& row = m_rows[index(storedRow)];
    std::int64_t x = row.x;
    // Writes count pixels from x, index(i) giving the i-th; those past the row's end are dropped.
    const auto draw = [&](std::int64_t count, auto index) {
        const std::int64_t shown = std::clamp<std::int64_t>(m_width - x, 0, count);
        for (std::int64_t i = 0; i < shown; ++i) {
            out[x + i] = static_cast<unsigned char>(index(i));
        }
        x += count;
    };
    // RLE4 packs two pixels a byte, the leftmost in the high nibble.
    const bool four = m_four;
    const auto pixelOf = [four](unsigned byte, std::int64_t i) {
        return four ? (i % 2 == 0 ? byte >> 4 : byte & 15) : byte;
    };
    // The check walked these codes already: each is whole, and the row's last one is the end of
    // the line or bitmap or a delta to a later row.
    for (std::size_t at = 0; at < codes.size();) {
        const unsigned first = codes[at];
        const unsigned second = codes[at + 1];
        at += 2;
        if (first > 0) {
            draw(first, [&](std::int64_t i) { return pixelOf(second, i); });
        } else if (second == delta) {
            x += codes[at];
            at += 2;
        } else if (second > delta) {
            const unsigned char* literal = codes.data() + at;
            draw(second, [&](std::int64_t i) { return pixelOf(literal[four ? i / 2 : i], i); });
            at += literalBytes(second, four);
        }
    }
}

} // namespace pictures
