// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/netpbm/NetpbmHeader.h"

#include "pictures/PictureError.h"
#include "pictures/SizeCap.h"
#include "pictures/netpbm/NetpbmScanner.h"

#include <optional>
#include <string>
#include <string_view>

namespace pictures {

namespace {

// Turns the first bytes of a Netpbm stream into a layout and the offset where its raster begins.
// readNetpbmHeader picks the PNM or PAM parser by the second byte, then checks the size and holds
// the rest of the file against smallestRaster. One scanner passes through these steps, and each
// parser leaves it on the first raster byte, so its position is taken only after they return. The
// code after a call of the scanner's fail counts on it not returning.
void checkSize(const NetpbmScanner& reader, const NetpbmLayout& layout) {
    if (layout.width == 0 || layout.height == 0) {
        reader.fail("no pixels");
    }
    checkSizeCap(PictureFormat::Netpbm, static_cast<std::int64_t>(layout.width),
                 static_cast<std::int64_t>(layout.height));
}

// Checked at 64 bits, before the callers narrow it to 32, where 4294967297 would become 1. The
// upper bound lets a raw sample fit the two bytes smallestRaster counts.
void checkMaxval(const NetpbmScanner& reader, std::uint64_t maxval) {
    if (maxval < 1 || maxval > 65535) {
        reader.fail("maxval out of range");
    }
}

// P1 to P6: magic, width, height and (but for PBM) maxval, then one white space character before
// a raw raster.
NetpbmLayout readPnmHeader(NetpbmScanner& reader, unsigned char type) {
    NetpbmLayout layout;
    layout.plain = type <= '3';
    // Plain and raw digits list the families in the same order, so the remainder names one: '5'
    // gives 4 % 3 = 1, gray, just as '2' does.
    const int family = (type - '1') % 3;
    layout.bits = family == 0;
    layout.channels = family == 2 ? NetpbmChannels::Rgb : NetpbmChannels::Gray;
    layout.width = static_cast<std::int64_t>(reader.headerNumber());
    layout.height = static_cast<std::int64_t>(reader.headerNumber());
    if (!layout.bits) {
        const std::uint64_t maxval = reader.headerNumber();
        checkMaxval(reader, maxval);
        layout.maxval = static_cast<std::uint32_t>(maxval);
    }
    if (reader.atEnd()) {
        reader.fail("truncated");
    }
    if (!isNetpbmSpace(reader.peek())) {
        reader.fail("bad header");
    }
    // Steps over one byte only: the first raw sample may itself have the value of a space, and
    // skipping a run would shift the pixels.
    reader.advance();
    return layout;
}

// P7: lines of "KEYWORD value" up to ENDHDR, comment lines starting with '#'.
NetpbmLayout readPamHeader(NetpbmScanner& reader) {
    NetpbmLayout layout;
    // Optionals tell a missing line from a zero: WIDTH 0 gets as far as checkSize and its "no
    // pixels". A repeated keyword overwrites the earlier value.
    std::optional<std::uint64_t> width, height, depth, maxval;
    std::string tupleType;
    for (;;) {
        reader.skipSpaceAndComments();
        if (reader.atEnd()) {
            reader.fail("truncated");
        }
        const std::string_view keyword = reader.word();
        if (keyword == "ENDHDR") {
            // The raster starts after the end of this line.
            reader.restOfLine();
            if (reader.atEnd()) {
                reader.fail("truncated");
            }
            reader.advance();
            break;
        }
        // Without this a tuple type would begin with the blank after its keyword and match no
        // known name.
        reader.skipBlanks();
        if (keyword == "TUPLTYPE") {
            // Several TUPLTYPE lines make one type, joined by spaces.
            if (!tupleType.empty()) {
                tupleType += ' ';
            }
            tupleType += reader.restOfLine();
            continue;
        }
        std::optional<std::uint64_t>* field = keyword == "WIDTH"    ? &width
                                              : keyword == "HEIGHT" ? &height
                                              : keyword == "DEPTH"  ? &depth
                                              : keyword == "MAXVAL" ? &maxval
                                                                    : nullptr;
        if (field == nullptr) {
            reader.fail("bad header");
        }
        *field = reader.number();
        if (!*field) {
            reader.fail("bad header");
        }
    }
    if (!width || !height || !depth || !maxval) {
        reader.fail("header lacks WIDTH, HEIGHT, DEPTH or MAXVAL");
    }
    layout.width = static_cast<std::int64_t>(*width);
    layout.height = static_cast<std::int64_t>(*height);
    checkMaxval(reader, *maxval);
    layout.maxval = static_cast<std::uint32_t>(*maxval);

    // A known tuple type must have its depth; without one the depth alone decides.
    struct TupleType {
        std::string_view name;
        NetpbmChannels channels;
    };
    constexpr TupleType known[] = {
        {"BLACKANDWHITE", NetpbmChannels::Gray},
        {"BLACKANDWHITE_ALPHA", NetpbmChannels::GrayAlpha},
        {"GRAYSCALE", NetpbmChannels::Gray},
        {"GRAYSCALE_ALPHA", NetpbmChannels::GrayAlpha},
        {"RGB", NetpbmChannels::Rgb},
        {"RGB_ALPHA", NetpbmChannels::RgbAlpha},
    };
    std::optional<NetpbmChannels> channels;
    for (const TupleType& type : known) {
        if (tupleType == type.name) {
            channels = type.channels;
        }
    }
    if (channels) {
        if (static_cast<std::uint64_t>(depthOf(*channels)) != *depth) {
            reader.fail("DEPTH does not fit TUPLTYPE");
        }
        if (tupleType.starts_with("BLACKANDWHITE") && layout.maxval != 1) {
            reader.fail("BLACKANDWHITE needs MAXVAL 1");
        }
    } else if (tupleType.empty() && *depth >= 1 && *depth <= 4) {
        // The range check above keeps the index inside the table: DEPTH 4 without a tuple type
        // takes entry 3, RgbAlpha.
        constexpr NetpbmChannels byDepth[] = {NetpbmChannels::Gray, NetpbmChannels::GrayAlpha,
                                              NetpbmChannels::Rgb, NetpbmChannels::RgbAlpha};
        channels = byDepth[*depth - 1];
    } else {
        reader.fail(tupleType.empty() ? "unsupported DEPTH" : "unsupported TUPLTYPE");
    }
    layout.channels = *channels;
    return layout;
}

} // namespace

int depthOf(NetpbmChannels channels) {
    switch (channels) {
    case NetpbmChannels::Gray:
        return 1;
    case NetpbmChannels::GrayAlpha:
        return 2;
    case NetpbmChannels::Rgb:
        return 3;
    case NetpbmChannels::RgbAlpha:
        return 4;
    }
    return 1;
}

bool hasAlpha(NetpbmChannels channels) {
    return channels == NetpbmChannels::GrayAlpha || channels == NetpbmChannels::RgbAlpha;
}

// The length test comes first and guards the three reads. readNetpbmHeader leans on it too when it
// takes bytes[1] and starts scanning at offset 2.
bool looksLikeNetpbm(std::span<const unsigned char> bytes) {
    return bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7' &&
           isNetpbmSpace(bytes[2]);
}

std::uint64_t smallestRaster(const NetpbmLayout& layout) {
    const auto width = static_cast<std::uint64_t>(layout.width);
    const auto height = static_cast<std::uint64_t>(layout.height);
    // The size cap has to be checked before this, which keeps the product far from overflowing 64
    // bits.
    const std::uint64_t samples =
        width * height * static_cast<std::uint64_t>(depthOf(layout.channels));
    if (layout.plain) {
        // Plain bits may stand side by side, but other samples need a separator between them: four
        // one-digit samples take 4 * 2 - 1 = 7 bytes. Zero samples would wrap around, so checkSize
        // refuses them beforehand.
        return layout.bits ? samples : samples * 2 - 1;
    }
    if (layout.bits) {
        // Each raw row is padded to whole bytes: a width of 10 takes 17 / 8 = 2.
        return (width + 7) / 8 * height;
    }
    return samples * (layout.maxval > 255 ? 2 : 1);
}

NetpbmHeader readNetpbmHeader(std::span<const unsigned char> bytes, std::uint64_t fileSize) {
    if (!looksLikeNetpbm(bytes)) {
        throw PictureError(PictureProblem::UnknownKind, PictureFormat::Unknown);
    }
    const unsigned char type = bytes[1];
    NetpbmHeader header;
    header.kind = type == '7'             ? "PAM"
                  : (type - '1') % 3 == 0 ? "PBM"
                  : (type - '1') % 3 == 1 ? "PGM"
                                          : "PPM";
    NetpbmScanner reader(bytes, header.kind, 2);
    header.layout = type == '7' ? readPamHeader(reader) : readPnmHeader(reader, type);
    checkSize(reader, header.layout);
    header.raster = reader.position();
    // fileSize may exceed bytes.size(), as when netpbmHeaderOf passes only the head, but must not
    // be smaller, or the subtraction could wrap.
    if (fileSize - header.raster < smallestRaster(header.layout)) {
        reader.fail("truncated");
    }
    return header;
}

} // namespace pictures
