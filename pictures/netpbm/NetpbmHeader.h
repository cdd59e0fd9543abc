// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pictures {

enum class NetpbmChannels { Gray, GrayAlpha, Rgb, RgbAlpha };

int depthOf(NetpbmChannels channels);
bool hasAlpha(NetpbmChannels channels);

struct NetpbmLayout {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t maxval = 1;
    NetpbmChannels channels = NetpbmChannels::Gray;
    bool plain = false;
    bool bits = false; // PBM: a sample of 1 is black, raw rows are packed eight pixels a byte
};

struct NetpbmHeader {
    NetpbmLayout layout;
    const char* kind = "";  // "PBM", "PGM", "PPM" or "PAM", as refusals name the picture
    std::size_t raster = 0; // where the raster starts
};

// True when bytes start as a Netpbm image does: 'P', a digit from 1 to 7 and white space.
bool looksLikeNetpbm(std::span<const unsigned char> bytes);

// The header of the Netpbm image at the start of bytes (the whole file, or enough of it for the
// header), checked against a file of fileSize bytes: its size capped, its raster all there.
// Throws pictures::PictureError, TooLarge or Invalid ("PPM image is not valid (truncated)").
NetpbmHeader readNetpbmHeader(std::span<const unsigned char> bytes, std::uint64_t fileSize);

// At least this many bytes must follow the header for the whole raster: exact for raw rasters;
// for plain ones every sample takes a digit and all but the last a separator (P1 needs none).
std::uint64_t smallestRaster(const NetpbmLayout& layout);

} // namespace pictures
