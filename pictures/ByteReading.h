// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <cstdint>
#include <span>

namespace pictures {

// Little-endian fields of Windows file formats. Callers check the bounds first; these only
// assemble the bytes, so they work on any host byte order and alignment.
inline std::uint16_t readLe16(std::span<const unsigned char> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

inline std::uint32_t readLe32(std::span<const unsigned char> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

inline std::int32_t readLe32Signed(std::span<const unsigned char> bytes, std::size_t at) {
    return static_cast<std::int32_t>(readLe32(bytes, at));
}

} // namespace pictures
