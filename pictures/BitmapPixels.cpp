#include "pictures/BitmapPixels.h"

#include "pictures/ByteReading.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace pictures {

namespace {

// One channel of a bit field pixel: where it sits and a table from its raw value to 0-255.
class Channel {
public:
    explicit Channel(std::uint32_t mask)
        : m_mask(mask)
        , m_shift(mask == 0 ? 0 : std::countr_zero(mask)) {
        const int bits = std::popcount(mask);
        if (bits == 0) {
            return;
        }
        // Masks are contiguous and at most 32 bits wide; wider than 16 bits only lose precision
        // that 8-bit output cannot show, so the table indexes the top 16 of them.
        m_dropped = bits > 16 ? bits - 16 : 0;
        const std::uint64_t maxValue = (std::uint64_t{1} << bits) - 1;
        const std::uint64_t entries = std::uint64_t{1} << (bits - m_dropped);
        m_table.resize(entries);
        for (std::uint64_t v = 0; v < entries; ++v) {
            const std::uint64_t raw = v << m_dropped;
            m_table[v] = static_cast<unsigned char>((raw * 255 + maxValue / 2) / maxValue);
        }
    }

    bool present() const { return m_mask != 0; }

    int value(std::uint32_t pixel) const {
        if (m_mask == 0) {
            return 0;
        }
        return m_table[((pixel & m_mask) >> m_shift) >> m_dropped];
    }

private:
    std::uint32_t m_mask;
    int m_shift;
    int m_dropped = 0;
    std::vector<unsigned char> m_table;
};

} // namespace

QList<QRgb> paddedPalette(const BitmapLayout& layout) {
    QList<QRgb> colors(layout.palette.begin(), layout.palette.end());
    const qsizetype needed = qsizetype{1} << layout.bitCount;
    while (colors.size() < needed) {
        colors.append(qRgb(0, 0, 0));
    }
    return colors;
}

QImage decodeBitFields(std::span<const unsigned char> file, const BitmapLayout& layout,
                       BitmapProblem& problem) {
    const Channel red(layout.masks[0]);
    const Channel green(layout.masks[1]);
    const Channel blue(layout.masks[2]);
    const Channel alpha(layout.masks[3]);
    QImage image(layout.width, layout.height,
                 alpha.present() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        problem = BitmapProblem::OutOfMemory;
        return {};
    }
    const std::size_t bytesPerPixel = layout.bitCount / 8;
    for (int row = 0; row < layout.height; ++row) {
        const int y = layout.topDown ? row : layout.height - 1 - row;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::size_t at = layout.pixelOffset + static_cast<std::size_t>(row) * layout.stride;
        for (int x = 0; x < layout.width; ++x, at += bytesPerPixel) {
            const std::uint32_t pixel =
                bytesPerPixel == 2 ? readLe16(file, at) : readLe32(file, at);
            // A transparent pixel keeps the colour stored in it: that is what reading it gives.
            out[x] = qRgba(red.value(pixel), green.value(pixel), blue.value(pixel),
                           alpha.present() ? alpha.value(pixel) : 255);
        }
    }
    problem = BitmapProblem::None;
    return image;
}

QImage decodeIndexed(std::span<const unsigned char> file, const BitmapLayout& layout,
                     BitmapProblem& problem) {
    // Straight to 32-bit pixels through the palette: no indexed image in between, which for the
    // largest pictures would be another 256 MiB and a second pass.
    QImage image(layout.width, layout.height, QImage::Format_RGB32);
    if (image.isNull()) {
        problem = BitmapProblem::OutOfMemory;
        return {};
    }
    const QList<QRgb> palette = paddedPalette(layout);
    const QRgb* colors = palette.constData();
    const int bits = layout.bitCount;
    const unsigned lowBits = (1u << bits) - 1;
    for (int row = 0; row < layout.height; ++row) {
        const int y = layout.topDown ? row : layout.height - 1 - row;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const unsigned char* in =
            file.data() + layout.pixelOffset + static_cast<std::size_t>(row) * layout.stride;
        int x = 0;
        for (const unsigned char* byte = in; x < layout.width; ++byte) {
            // The leftmost pixel sits in the highest bits of its byte.
            for (int shift = 8 - bits; shift >= 0 && x < layout.width; shift -= bits, ++x) {
                out[x] = colors[(*byte >> shift) & lowBits];
            }
        }
    }
    problem = BitmapProblem::None;
    return image;
}

QImage decodeRle(std::span<const unsigned char> file, const BitmapLayout& layout,
                 BitmapProblem& problem) {
    QImage image(layout.width, layout.height, QImage::Format_Indexed8);
    if (image.isNull()) {
        problem = BitmapProblem::OutOfMemory;
        return {};
    }
    image.setColorTable(paddedPalette(layout));
    image.fill(0);

    const bool four = layout.compression == BitmapCompression::Rle4;
    // Writers that encode each row at its padded width (ImageMagick among them) stand anywhere up
    // to here; a delta may take the cursor that far, but a jump further right means the stream's
    // rows do not fit the picture.
    const auto paddedWidth = static_cast<std::int64_t>(layout.stride * 8 / layout.bitCount);
    const std::size_t end = file.size();
    std::size_t at = layout.pixelOffset;
    // x and y count from the bottom-left corner, as the codes do. x may pass the row's end: runs
    // and literals keep counting there, and what they would draw is dropped.
    std::int64_t x = 0;
    std::int64_t y = 0;
    const auto row = [&]() { return image.scanLine(static_cast<int>(layout.height - 1 - y)); };
    // Draws count pixels from x, index(i) giving the i-th; those past the row's end are dropped.
    // Nothing may be drawn above the top row.
    const auto draw = [&](std::int64_t count, auto index) {
        if (y >= layout.height) {
            return false;
        }
        const std::int64_t shown = std::clamp<std::int64_t>(layout.width - x, 0, count);
        if (shown > 0) {
            unsigned char* out = row() + x;
            for (std::int64_t i = 0; i < shown; ++i) {
                out[i] = static_cast<unsigned char>(index(i));
            }
        }
        x += count;
        return true;
    };
    // RLE4 packs two pixels a byte, the leftmost in the high nibble.
    const auto pixelOf = [four](unsigned byte, std::int64_t i) {
        return four ? (i % 2 == 0 ? byte >> 4 : byte & 15) : byte;
    };

    problem = BitmapProblem::BadRle;
    while (true) {
        if (end - at < 2) {
            problem = BitmapProblem::RleTruncated;
            return {};
        }
        const unsigned first = file[at];
        const unsigned second = file[at + 1];
        at += 2;
        if (first > 0) {
            // A run: first pixels of colour second (RLE4: its two nibbles in turn).
            if (!draw(first, [&](std::int64_t i) { return pixelOf(second, i); })) {
                return {};
            }
        } else if (second == 0) {
            x = 0;
            ++y;
            if (y > layout.height) {
                return {};
            }
        } else if (second == 1) {
            break;
        } else if (second == 2) {
            if (end - at < 2) {
                problem = BitmapProblem::RleTruncated;
                return {};
            }
            x += file[at];
            y += file[at + 1];
            at += 2;
            if (x > paddedWidth || y > layout.height) {
                return {};
            }
        } else {
            // Literal pixels, padded to a 16-bit boundary.
            const std::size_t count = second;
            const std::size_t bytes = four ? (count + 1) / 2 : count;
            const std::size_t padded = bytes + bytes % 2;
            if (end - at < padded) {
                problem = BitmapProblem::RleTruncated;
                return {};
            }
            const std::size_t from = at;
            const auto literal = [&](std::int64_t i) {
                return pixelOf(file[from + static_cast<std::size_t>(four ? i / 2 : i)], i);
            };
            if (!draw(static_cast<std::int64_t>(count), literal)) {
                return {};
            }
            at += padded;
        }
    }
    problem = BitmapProblem::None;
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace pictures
