// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/bitmap/BitmapPixels.h"

#include "pictures/bitmap/BitmapRows.h"
#include "pictures/bitmap/RleRows.h"

#include <vector>

namespace pictures {

QList<QRgb> paddedPalette(const BitmapLayout& layout) {
    const std::vector<QRgb> colors = paddedPaletteOf(layout);
    return QList<QRgb>(colors.begin(), colors.end());
}

// Every uncompressed row through the one row decoder, into rows of the image in display order.
// Straight to 32-bit pixels, through the palette for indexed ones: no indexed image in between,
// which for the largest pictures would be another 256 MiB and a second pass.
QImage decodeUncompressed(std::span<const unsigned char> file, const BitmapLayout& layout) {
    const BitmapRowDecoder decoder(layout);
    QImage image(layout.width, layout.height,
                 decoder.hasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        refuseBitmap(BitmapProblem::OutOfMemory);
    }
    for (int row = 0; row < layout.height; ++row) {
        const int y = layout.topDown ? row : layout.height - 1 - row;
        decoder.decode(file.data() + layout.pixelOffset +
                           static_cast<std::size_t>(row) * layout.stride,
                       reinterpret_cast<QRgb*>(image.scanLine(y)));
    }
    return image;
}

QImage decodeRle(std::span<const unsigned char> file, const BitmapLayout& layout) {
    const RleRows rows(RleRows::bytesOf(file), layout);
    QImage image(layout.width, layout.height, QImage::Format_RGB32);
    if (image.isNull()) {
        refuseBitmap(BitmapProblem::OutOfMemory);
    }
    const std::vector<QRgb> palette = paddedPaletteOf(layout);
    std::vector<unsigned char> indices(static_cast<std::size_t>(layout.width));
    for (int stored = 0; stored < layout.height; ++stored) {
        const std::size_t begin = rows.codesBegin(stored);
        rows.decode(stored, file.subspan(begin, rows.codesEnd(stored) - begin), indices.data());
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(layout.height - 1 - stored));
        for (int x = 0; x < layout.width; ++x) {
            // An RGB32 pixel is opaque whatever alpha its palette entry holds.
            out[x] = palette[indices[static_cast<std::size_t>(x)]] | 0xFF000000u;
        }
    }
    return image;
}

} // namespace pictures
