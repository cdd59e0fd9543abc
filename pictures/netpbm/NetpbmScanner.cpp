// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/netpbm/NetpbmScanner.h"

#include "pictures/PictureError.h"

namespace pictures {

namespace {

// Steps through a byte span with one position that every reading method moves forward. Callers
// test atEnd before peek, which has no bounds check of its own. Refusals leave through fail, which
// throws.
bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

constexpr std::uint64_t largestNumber = 0xFFFFFFFF;

} // namespace

bool isNetpbmSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void NetpbmScanner::fail(const char* reason) const {
    throw PictureError(PictureProblem::Invalid, PictureFormat::Netpbm, reason, m_kind);
}

// A comment stops before its line break, which the next turn skips as white space; comments and
// blanks may therefore alternate freely.
void NetpbmScanner::skipSpaceAndComments() {
    while (!atEnd()) {
        if (peek() == '#') {
            while (!atEnd() && peek() != '\n' && peek() != '\r') {
                advance();
            }
        } else if (isNetpbmSpace(peek())) {
            advance();
        } else {
            return;
        }
    }
}

void NetpbmScanner::skipBlanks() {
    while (!atEnd() && (peek() == ' ' || peek() == '\t')) {
        advance();
    }
}

std::optional<std::uint64_t> NetpbmScanner::number() {
    if (atEnd() || !isDigit(peek())) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    while (!atEnd() && isDigit(peek())) {
        value = value * 10 + (peek() - '0');
        // Checked after each digit, so value is at most 2^32 - 1 before the next multiplication
        // and cannot overflow 64 bits.
        if (value > largestNumber) {
            fail("number too large");
        }
        advance();
    }
    return value;
}

std::uint64_t NetpbmScanner::headerNumber() {
    skipSpaceAndComments();
    if (atEnd()) {
        fail("truncated");
    }
    const auto value = number();
    if (!value) {
        fail("bad header");
    }
    return *value;
}

// The view points into the scanned bytes, so it is valid only as long as they are. It is empty at
// white space or the end.
std::string_view NetpbmScanner::word() {
    const std::size_t start = m_at;
    while (!atEnd() && !isNetpbmSpace(peek())) {
        advance();
    }
    return {reinterpret_cast<const char*>(m_bytes.data()) + start, m_at - start};
}

std::string_view NetpbmScanner::restOfLine() {
    const std::size_t start = m_at;
    while (!atEnd() && peek() != '\n') {
        advance();
    }
    std::size_t end = m_at;
    // Trimming moves only the end of the view: for "RGB \r\n" it gives "RGB", with the position
    // left on the '\n'.
    while (end > start && isNetpbmSpace(m_bytes[end - 1])) {
        --end;
    }
    return {reinterpret_cast<const char*>(m_bytes.data()) + start, end - start};
}

} // namespace pictures
