// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pictures {

// One image listed in an icon or cursor file's directory.
struct IconEntry {
    int width = 0;            // the directory's byte, where 0 means 256
    int height = 0;           // likewise
    int bitsPerPixel = 0;     // 0 for a cursor, whose entries keep the hotspot in that place
    std::uint32_t length = 0; // of the image's data
    std::uint32_t offset = 0; // of the image's data from the start of the file
};

enum class IconDirectoryProblem { None, NotADirectory, NoImages, Truncated };

struct IconDirectory {
    IconDirectoryProblem problem = IconDirectoryProblem::None;
    bool cursor = false;
    std::vector<IconEntry> entries; // empty unless problem is None
};

// Reads the directory that opens an icon (type 1) or cursor (type 2) file. The offsets and
// lengths are as stored: whoever follows one checks it against the file.
IconDirectory readIconDirectory(std::span<const unsigned char> file);

} // namespace pictures
