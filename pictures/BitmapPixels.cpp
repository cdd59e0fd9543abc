#include "pictures/BitmapPixels.h"

#include "pictures/BitmapRows.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pictures {

namespace {

// Every uncompressed row through the one row decoder, into rows of the image in display order.
QImage decodeUncompressed(std::span<const unsigned char> file, const BitmapLayout& layout,
                          BitmapProblem& problem) {
    const BitmapRowDecoder decoder(layout);
    QImage image(layout.width, layout.height,
                 decoder.hasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        problem = BitmapProblem::OutOfMemory;
        return {};
    }
    for (int row = 0; row < layout.height; ++row) {
        const int y = layout.topDown ? row : layout.height - 1 - row;
        decoder.decode(file.data() + layout.pixelOffset +
                           static_cast<std::size_t>(row) * layout.stride,
                       reinterpret_cast<QRgb*>(image.scanLine(y)));
    }
    problem = BitmapProblem::None;
    return image;
}

} // namespace

QList<QRgb> paddedPalette(const BitmapLayout& layout) {
    const std::vector<QRgb> colors = paddedPaletteOf(layout);
    return QList<QRgb>(colors.begin(), colors.end());
}

QImage decodeBitFields(std::span<const unsigned char> file, const BitmapLayout& layout,
                       BitmapProblem& problem) {
    return decodeUncompressed(file, layout, problem);
}

QImage decodeIndexed(std::span<const unsigned char> file, const BitmapLayout& layout,
                     BitmapProblem& problem) {
    // Straight to 32-bit pixels through the palette: no indexed image in between, which for the
    // largest pictures would be another 256 MiB and a second pass.
    return decodeUncompressed(file, layout, problem);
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
