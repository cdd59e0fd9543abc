// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/support/LittleEndian.h"

#include <bit>

namespace pictures::testing {

// Writes numbers low byte first, the wider appending calls being built from the narrower ones down
// to u8. Signed and float values pass through their unsigned bit pattern. The free functions work
// at an offset whose bytes must already exist, and patch32 uses them to change a field without
// growing the array.
LittleEndian& LittleEndian::u8(std::uint32_t value) {
    m_bytes.append(static_cast<char>(value & 0xFF));
    return *this;
}

LittleEndian& LittleEndian::u16(std::uint32_t value) {
    // u8 masks its argument, so bits above 16 are dropped: 0x12345 is stored as 45 23.
    return u8(value).u8(value >> 8);
}

LittleEndian& LittleEndian::u32(std::uint32_t value) {
    return u16(value & 0xFFFF).u16(value >> 16);
}

LittleEndian& LittleEndian::i16(int value) {
    return u16(static_cast<std::uint32_t>(value));
}

LittleEndian& LittleEndian::i32(std::int32_t value) {
    return u32(static_cast<std::uint32_t>(value));
}

LittleEndian& LittleEndian::f32(float value) {
    return u32(std::bit_cast<std::uint32_t>(value));
}

LittleEndian& LittleEndian::bytes(const QByteArray& more) {
    m_bytes.append(more);
    return *this;
}

LittleEndian& LittleEndian::padTo(qsizetype multiple) {
    // An aligned size adds nothing, and 5 bytes padded to 4 gain three. The multiple must not be
    // 0.
    while (m_bytes.size() % multiple != 0) {
        u8(0);
    }
    return *this;
}

void LittleEndian::patch32(qsizetype at, std::uint32_t value) {
    put32(m_bytes, at, value);
}

std::uint16_t le16(const QByteArray& bytes, qsizetype at) {
    // char may be signed, so without these casts a byte such as 0xFF would extend its sign over
    // the other half.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t le32(const QByteArray& bytes, qsizetype at) {
    return le16(bytes, at) | static_cast<std::uint32_t>(le16(bytes, at + 2)) << 16;
}

void put16(QByteArray& bytes, qsizetype at, std::uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void put32(QByteArray& bytes, qsizetype at, std::uint32_t value) {
    put16(bytes, at, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

} // namespace pictures::testing
