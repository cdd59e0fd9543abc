// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/PageDocument.h"

#include <cstddef>

namespace quadrino {

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0u) == 0x80u;
}

// Length of the well-formed UTF-8 sequence at text[at], 0 when it is malformed (stray or missing
// continuation bytes, overlong forms, surrogates, code points past U+10FFFF). The standard library
// offers no UTF-8 check outside the deprecated <codecvt>, and this library links nothing else.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80u) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80u; // the allowed range of the second byte
    unsigned char high = 0xBFu;
    if (lead >= 0xC2u && lead <= 0xDFu) {
        length = 2;
    } else if (lead >= 0xE0u && lead <= 0xEFu) {
        length = 3;
        low = lead == 0xE0u ? 0xA0u : 0x80u;
        high = lead == 0xEDu ? 0x9Fu : 0xBFu;
    } else if (lead >= 0xF0u && lead <= 0xF4u) {
        length = 4;
        low = lead == 0xF0u ? 0x90u : 0x80u;
        high = lead == 0xF4u ? 0x8Fu : 0xBFu;
    } else {
        return 0;
    }
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (!isContinuation(byte(at + i))) {
            return 0;
        }
    }
    return length;
}

} // namespace

std::string escapedText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceLength(text, at);
        if (length == 0) {
            escaped += replacementCharacter;
            ++at;
            continue;
        }
        switch (text[at]) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped.append(text, at, length);
        }
        at += length;
    }
    return escaped;
}

std::string pageOpening(std::string_view title) {
    return "<!DOCTYPE html><meta charset=utf-8><title>" + escapedText(title) +
           "</title><body style=margin:0>";
}

} // namespace quadrino
