// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <cstdint>

#include <QByteArray>

namespace pictures::testing {

// Builds the little-endian fields of BMP, icon, GIF and metafile structures one after another.
// Every call returns the writer, so a record reads as one chain of its fields in file order.
class LittleEndian {
public:
    LittleEndian& u8(std::uint32_t value);
    LittleEndian& u16(std::uint32_t value);
    LittleEndian& u32(std::uint32_t value);
    LittleEndian& i16(int value);
    LittleEndian& i32(std::int32_t value);
    // IEEE single precision, as XFORM and the text scales of enhanced metafiles hold them.
    LittleEndian& f32(float value);
    LittleEndian& bytes(const QByteArray& more);
    // Zero bytes up to the next multiple: records of enhanced metafiles end on four bytes,
    // those of Windows metafiles on two.
    LittleEndian& padTo(qsizetype multiple);

    qsizetype size() const { return m_bytes.size(); }
    const QByteArray& data() const { return m_bytes; }
    // Overwrites a field written earlier, for totals known only at the end.
    void patch32(qsizetype at, std::uint32_t value);

private:
    QByteArray m_bytes;
};

// Reading and overwriting one field of bytes already made, as tests that damage a file do.
std::uint16_t le16(const QByteArray& bytes, qsizetype at);
std::uint32_t le32(const QByteArray& bytes, qsizetype at);
void put16(QByteArray& bytes, qsizetype at, std::uint16_t value);
void put32(QByteArray& bytes, qsizetype at, std::uint32_t value);

} // namespace pictures::testing
