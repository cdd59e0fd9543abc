// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/icon/IconDirectory.h"

#include "pictures/ByteReading.h"

namespace pictures {

// Turns the directory at the front of the file into a list of entries, returning at the first
// problem with the list still empty. The loop's reads need no bounds checks of their own because
// the room for every entry is checked before it.
IconDirectory readIconDirectory(std::span<const unsigned char> file) {
    constexpr std::size_t directorySize = 6;
    constexpr std::size_t entrySize = 16;
    IconDirectory directory;
    // The size test comes first so that the reads after it stay inside the file.
    if (file.size() < directorySize || readLe16(file, 0) != 0 ||
        (readLe16(file, 2) != 1 && readLe16(file, 2) != 2)) {
        directory.problem = IconDirectoryProblem::NotADirectory;
        return directory;
    }
    // Set before the count is looked at, so a cursor file is known as one even when NoImages or
    // Truncated is reported.
    directory.cursor = readLe16(file, 2) == 2;
    const std::size_t count = readLe16(file, 4);
    if (count == 0) {
        directory.problem = IconDirectoryProblem::NoImages;
        return directory;
    }
    // Three images need 6 + 3 * 16 = 54 bytes; the 16-bit count keeps the product small.
    if (file.size() < directorySize + count * entrySize) {
        directory.problem = IconDirectoryProblem::Truncated;
        return directory;
    }
    directory.entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = directorySize + i * entrySize;
        IconEntry entry;
        entry.width = file[at] == 0 ? 256 : file[at];
        entry.height = file[at + 1] == 0 ? 256 : file[at + 1];
        entry.bitsPerPixel = directory.cursor ? 0 : readLe16(file, at + 6);
        entry.length = readLe32(file, at + 8);
        entry.offset = readLe32(file, at + 12);
        directory.entries.push_back(entry);
    }
    return directory;
}

} // namespace pictures
