#include "pictures/IconFile.h"

#include "pictures/ByteReading.h"
#include "pictures/MemoryImageReader.h"

#include <cstdlib>

#include <QImageReader>

namespace pictures {

QImage decodeIcon(std::span<const unsigned char> file) {
    // Qt's reader also takes cursors and files with no images at all; an icon directory has
    // reserved 0, type 1 and at least one entry.
    constexpr std::size_t directorySize = 6;
    constexpr std::size_t entrySize = 16;
    if (file.size() < directorySize + entrySize || readLe16(file, 0) != 0 ||
        readLe16(file, 2) != 1 || readLe16(file, 4) == 0) {
        return {};
    }
    const std::size_t count = readLe16(file, 4);
    if (file.size() < directorySize + count * entrySize) {
        return {};
    }
    // Entry sizes are bytes where 0 means 256.
    std::size_t best = 0;
    int bestDistance = 1 << 30;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = directorySize + i * entrySize;
        const int width = file[at] == 0 ? 256 : file[at];
        const int height = file[at + 1] == 0 ? 256 : file[at + 1];
        const int distance = std::abs(width - 32) + std::abs(height - 32);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }

    MemoryImageReader icon(file, "ico");
    QImageReader& reader = icon.reader();
    if (best > 0 && !reader.jumpToImage(static_cast<int>(best))) {
        return {};
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace pictures
