/*
 * Chooses one image of an icon by the sizes in its directory, has Qt decode just that one and
 * returns it as 32-bit ARGB; a file that cannot be used gives a null image.
 */
#include "pictures/IconFile.h"

#include "pictures/IconDirectory.h"
#include "pictures/MemoryImageReader.h"

#include <cstdlib>

#include <QImageReader>

namespace pictures {

QImage decodeIcon(std::span<const unsigned char> file) {
    // Qt's reader also takes cursors, which are not icons.
    const IconDirectory directory = readIconDirectory(file);
    if (directory.problem != IconDirectoryProblem::None || directory.cursor) {
        return {};
    }
    std::size_t best = 0;
    int bestDistance = 1 << 30;
    for (std::size_t i = 0; i < directory.entries.size(); ++i) {
        const IconEntry& entry = directory.entries[i];
        const int distance = std::abs(entry.width - 32) + std::abs(entry.height - 32);
        // The distance adds both sides, so 16 x 16 and 48 x 48 are each 32 away; the strict
        // comparison keeps whichever is listed first.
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
