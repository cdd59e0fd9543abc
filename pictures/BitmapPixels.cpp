#include "pictures/BitmapPixels.h"

#include "pictures/BitmapRows.h"
#include "pictures/RleRows.h"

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
    const RleRows rows(file, layout, problem);
    if (problem != BitmapProblem::None) {
        return {};
    }
    QImage image(layout.width, layout.height, QImage::Format_RGB32);
    if (image.isNull()) {
        problem = BitmapProblem::OutOfMemory;
        return {};
    }
    const std::vector<QRgb> palette = paddedPaletteOf(layout);
    std::vector<unsigned char> indices(static_cast<std::size_t>(layout.width));
    for (int stored = 0; stored < layout.height; ++stored) {
        rows.decode(stored, indices.data());
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(layout.height - 1 - stored));
        for (int x = 0; x < layout.width; ++x) {
            // An RGB32 pixel is opaque whatever alpha its palette entry holds.
            out[x] = palette[indices[static_cast<std::size_t>(x)]] | 0xFF000000u;
        }
    }
    return image;
}

} // namespace pictures
