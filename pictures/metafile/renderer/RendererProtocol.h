// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// How the programs and quadrino-metafile-renderer talk. The renderer is started with one
// argument, the kind ("emf" or "wmf"), and exactly three descriptors:
//   0  a sealed memfd holding the metafile's bytes, which it maps read-only;
//   1  a memfd the program has already sized to pixelOffset + width * height * 4 bytes and sealed
//      against growing and shrinking, where the renderer draws the picture in place;
//   2  the program's standard error, for diagnostics only.
// Returning pixels rather than the converters' SVG keeps Qt SVG's parsing of what the libraries
// wrote inside the renderer as well: the program then reads nothing but a fixed header and a block
// of pixels, which it checks against the size it read from the metafile's header itself.
// The renderer exits with status 0 only after the picture and then the header are complete.

#include <cstddef>
#include <cstdint>

namespace pictures::renderer {

inline constexpr int metafileFd = 0;
inline constexpr int pictureFd = 1;

// The header at the start of the picture memfd; the pixels start a page further on, so that
// their rows are aligned and the mapping can be handed to QImage as it is. Rows are
// width * 4 bytes of QImage::Format_ARGB32 pixels, top row first.
struct PictureHeader {
    std::uint32_t magic;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t reserved;
};

inline constexpr std::uint32_t pictureMagic = 0x31524D51; // "QMR1"
inline constexpr std::size_t pixelOffset = 4096;

inline constexpr std::size_t pictureBytes(std::uint32_t width, std::uint32_t height) {
    return pixelOffset + std::size_t{width} * height * 4;
}

// The renderer's exit status. NoFonts says that libwmf cannot read any file at all for want of
// fonts; believing it wrongly costs no more than a different message.
namespace Status {
inline constexpr int Drawn = 0;
inline constexpr int Refused = 1;
inline constexpr int Misused = 2;
inline constexpr int Unprotected = 3;
inline constexpr int NoFonts = 4;
} // namespace Status

inline constexpr const char* enhancedArgument = "emf";
inline constexpr const char* placeableArgument = "wmf";

} // namespace pictures::renderer
