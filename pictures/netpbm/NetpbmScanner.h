// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pictures {

bool isNetpbmSpace(unsigned char c);

// Walks the bytes of a Netpbm header or plain raster: its numbers, words, white space and
// comments. Every refusal is the Invalid pictures::PictureError of kind ("PPM" and the like).
class NetpbmScanner {
public:
    NetpbmScanner(std::span<const unsigned char> bytes, const char* kind, std::size_t at = 0)
        : m_bytes(bytes)
        , m_kind(kind)
        , m_at(at) {}

    [[noreturn]] void fail(const char* reason) const;

    bool atEnd() const { return m_at >= m_bytes.size(); }
    unsigned char peek() const { return m_bytes[m_at]; }
    std::size_t position() const { return m_at; }
    void advance() { ++m_at; }

    // White space and comments, which run from '#' to the end of the line.
    void skipSpaceAndComments();
    // Spaces and tabs.
    void skipBlanks();
    // A decimal number, or nothing when there are no digits here; numbers past 2^32 - 1 (large
    // enough for any size worth reporting as too large) are refused.
    std::optional<std::uint64_t> number();
    // A header number: comments and white space before it, digits required.
    std::uint64_t headerNumber();
    // Everything up to the next white space.
    std::string_view word();
    // Everything up to the end of the line, without the white space it ends with.
    std::string_view restOfLine();

private:
    std::span<const unsigned char> m_bytes;
    const char* m_kind;
    std::size_t m_at;
};

} // namespace pictures
