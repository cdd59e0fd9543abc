// SPDX-License-Identifier: GPL-2.0-or-later

// Our own Netpbm reader rather than Qt's. Qt 6.4's PPM reader knows no PAM at all, truncates
// where it scales (a sample of 501 of 1000 becomes 127, not 128; 16-bit 0x8000 becomes 0x7F) and
// wraps plain samples above maxval (300 of 255 becomes 44) instead of refusing them. Mixing it
// with a PAM reader of ours would give two scaling rules for one family of formats; one small
// reader gives one rule, one set of messages and size checks made before anything is allocated.

#include "pictures/netpbm/NetpbmContents.h"

#include "pictures/ColorValueOf.h"
#include "pictures/PictureError.h"
#include "pictures/PictureInput.h"
#include "pictures/SizeCap.h"
#include "pictures/netpbm/StreamedNetpbm.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictures {

namespace {

enum class Channels { Gray, GrayAlpha, Rgb, RgbAlpha };

int depthOf(Channels channels) {
    switch (channels) {
    case Channels::Gray:
        return 1;
    case Channels::GrayAlpha:
        return 2;
    case Channels::Rgb:
        return 3;
    case Channels::RgbAlpha:
        return 4;
    }
    return 1;
}

bool hasAlpha(Channels channels) {
    return channels == Channels::GrayAlpha || channels == Channels::RgbAlpha;
}

struct Layout {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t maxval = 1;
    Channels channels = Channels::Gray;
    bool plain = false;
    bool bits = false; // PBM: a sample of 1 is black, raw rows are packed eight pixels a byte
};

bool isSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Large enough for any size worth reporting as too large, small enough not to overflow.
constexpr std::uint64_t largestNumber = 0xFFFFFFFF;

class Reader {
public:
    Reader(std::span<const unsigned char> bytes, const char* kind)
        : m_bytes(bytes)
        , m_kind(kind) {}

    [[noreturn]] void fail(const char* reason) const {
        throw PictureError(PictureProblem::Invalid, PictureFormat::Netpbm, reason, m_kind);
    }

    bool atEnd() const { return m_at >= m_bytes.size(); }
    unsigned char peek() const { return m_bytes[m_at]; }
    std::size_t position() const { return m_at; }
    std::size_t remaining() const { return m_bytes.size() - m_at; }
    void advance() { ++m_at; }

    // White space and comments, which run from '#' to the end of the line.
    void skipSpaceAndComments() {
        while (!atEnd()) {
            if (peek() == '#') {
                while (!atEnd() && peek() != '\n' && peek() != '\r') {
                    advance();
                }
            } else if (isSpace(peek())) {
                advance();
            } else {
                return;
            }
        }
    }

    void skipBlanks() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t')) {
            advance();
        }
    }

    // A decimal number, or nothing when there are no digits here; numbers past largestNumber
    // are refused.
    std::optional<std::uint64_t> number() {
        if (atEnd() || !isDigit(peek())) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        while (!atEnd() && isDigit(peek())) {
            value = value * 10 + (peek() - '0');
            if (value > largestNumber) {
                fail("number too large");
            }
            advance();
        }
        return value;
    }

    // A header number: comments and white space before it, digits required.
    std::uint64_t headerNumber() {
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

    // A PAM header word: everything up to the next white space.
    std::string_view word() {
        const std::size_t start = m_at;
        while (!atEnd() && !isSpace(peek())) {
            advance();
        }
        return {reinterpret_cast<const char*>(m_bytes.data()) + start, m_at - start};
    }

    std::string_view restOfLine() {
        const std::size_t start = m_at;
        while (!atEnd() && peek() != '\n') {
            advance();
        }
        std::size_t end = m_at;
        while (end > start && isSpace(m_bytes[end - 1])) {
            --end;
        }
        return {reinterpret_cast<const char*>(m_bytes.data()) + start, end - start};
    }

private:
    std::span<const unsigned char> m_bytes;
    const char* m_kind;
    std::size_t m_at = 0;
};

void checkSize(const Reader& reader, const Layout& layout) {
    if (layout.width == 0 || layout.height == 0) {
        reader.fail("no pixels");
    }
    checkSizeCap(PictureFormat::Netpbm, static_cast<std::int64_t>(layout.width),
                 static_cast<std::int64_t>(layout.height));
}

void checkMaxval(const Reader& reader, std::uint64_t maxval) {
    if (maxval < 1 || maxval > 65535) {
        reader.fail("maxval out of range");
    }
}

// P1 to P6: magic, width, height and (but for PBM) maxval, then one white space character before
// a raw raster.
Layout readPnmHeader(Reader& reader, unsigned char type) {
    Layout layout;
    layout.plain = type <= '3';
    const int family = (type - '1') % 3;
    layout.bits = family == 0;
    layout.channels = family == 2 ? Channels::Rgb : Channels::Gray;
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
    if (!isSpace(reader.peek())) {
        reader.fail("bad header");
    }
    reader.advance();
    return layout;
}

// P7: lines of "KEYWORD value" up to ENDHDR, comment lines starting with '#'.
Layout readPamHeader(Reader& reader) {
    Layout layout;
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
        Channels channels;
    };
    constexpr TupleType known[] = {
        {"BLACKANDWHITE", Channels::Gray},
        {"BLACKANDWHITE_ALPHA", Channels::GrayAlpha},
        {"GRAYSCALE", Channels::Gray},
        {"GRAYSCALE_ALPHA", Channels::GrayAlpha},
        {"RGB", Channels::Rgb},
        {"RGB_ALPHA", Channels::RgbAlpha},
    };
    std::optional<Channels> channels;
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
        constexpr Channels byDepth[] = {Channels::Gray, Channels::GrayAlpha, Channels::Rgb,
                                        Channels::RgbAlpha};
        channels = byDepth[*depth - 1];
    } else {
        reader.fail(tupleType.empty() ? "unsupported DEPTH" : "unsupported TUPLTYPE");
    }
    layout.channels = *channels;
    return layout;
}

// At least this many bytes must follow the header for the whole raster: exact for raw rasters;
// for plain ones every sample takes a digit and all but the last a separator (P1 needs none).
std::uint64_t smallestRaster(const Layout& layout) {
    const auto width = static_cast<std::uint64_t>(layout.width);
    const auto height = static_cast<std::uint64_t>(layout.height);
    const std::uint64_t samples =
        width * height * static_cast<std::uint64_t>(depthOf(layout.channels));
    if (layout.plain) {
        return layout.bits ? samples : samples * 2 - 1;
    }
    if (layout.bits) {
        return (width + 7) / 8 * height;
    }
    return samples * (layout.maxval > 255 ? 2 : 1);
}

class Samples {
public:
    Samples(Reader& reader, const Layout& layout)
        : m_reader(reader)
        , m_layout(layout) {}

    std::uint32_t next() {
        std::uint32_t sample = 0;
        if (m_layout.plain) {
            m_reader.skipSpaceAndComments();
            if (m_reader.atEnd()) {
                m_reader.fail("truncated");
            }
            if (m_layout.bits) {
                // Plain PBM digits need no separators.
                const unsigned char c = m_reader.peek();
                if (c != '0' && c != '1') {
                    m_reader.fail("bad sample");
                }
                m_reader.advance();
                return c == '0' ? 1 : 0;
            }
            const auto value = m_reader.number();
            if (!value) {
                m_reader.fail("bad sample");
            }
            if (*value > m_layout.maxval) {
                m_reader.fail("sample above maxval");
            }
            return static_cast<std::uint32_t>(*value);
        }
        // Raw samples: the sizes were checked against the file before decoding began.
        const int bytesPerSample = m_layout.maxval > 255 ? 2 : 1;
        for (int i = 0; i < bytesPerSample; ++i) {
            sample = sample << 8 | m_reader.peek();
            m_reader.advance();
        }
        if (sample > m_layout.maxval) {
            m_reader.fail("sample above maxval");
        }
        return sample;
    }

    // The samples of one raw PBM row, white 1 and black 0 like a maxval of 1.
    void bitRow(std::uint32_t* out, std::int64_t width) {
        for (std::int64_t x = 0; x < width; x += 8) {
            const unsigned char byte = m_reader.peek();
            m_reader.advance();
            for (std::int64_t bit = 0; bit < 8 && x + bit < width; ++bit) {
                out[x + bit] = (byte >> (7 - bit) & 1) != 0 ? 0 : 1;
            }
        }
    }

private:
    Reader& m_reader;
    const Layout& m_layout;
};

} // namespace

bool looksLikeNetpbm(std::span<const unsigned char> bytes) {
    return bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7' &&
           isSpace(bytes[2]);
}

namespace {

struct Header {
    Layout layout;
    const char* kind = "";
    std::size_t raster = 0; // where the raster starts
};

// The header of the Netpbm image at the start of bytes (the whole file, or enough of it for the
// header), checked against a file of fileSize bytes: its size capped, its raster all there.
Header readHeader(std::span<const unsigned char> bytes, std::uint64_t fileSize) {
    if (!looksLikeNetpbm(bytes)) {
        throw PictureError(PictureProblem::UnknownKind, PictureFormat::Unknown);
    }
    const unsigned char type = bytes[1];
    Header header;
    header.kind = type == '7'             ? "PAM"
                  : (type - '1') % 3 == 0 ? "PBM"
                  : (type - '1') % 3 == 1 ? "PGM"
                                          : "PPM";
    Reader reader(bytes, header.kind);
    reader.advance();
    reader.advance();
    header.layout = type == '7' ? readPamHeader(reader) : readPnmHeader(reader, type);
    checkSize(reader, header.layout);
    header.raster = reader.position();
    if (fileSize - header.raster < smallestRaster(header.layout)) {
        reader.fail("truncated");
    }
    return header;
}

// One row of pixels, its samples scaled from the file's maxval to 0-255. Only an alpha sample of
// 0 makes a hole (alpha 0): a faint one that rounds to 0 of 255 still keeps its pixel.
class RowDecoder {
public:
    explicit RowDecoder(const Layout& layout)
        : m_layout(layout)
        , m_maxval(layout.bits ? 1 : layout.maxval)
        , m_bitRow(layout.bits && !layout.plain ? static_cast<std::size_t>(layout.width) : 0) {}

    void decode(Samples& samples, QRgb* out) {
        const auto width = static_cast<int>(m_layout.width);
        if (!m_bitRow.empty()) {
            samples.bitRow(m_bitRow.data(), width);
        }
        const bool alpha = hasAlpha(m_layout.channels);
        for (int x = 0; x < width; ++x) {
            std::uint32_t red = 0, green = 0, blue = 0, opacity = m_maxval;
            if (!m_bitRow.empty()) {
                red = green = blue = m_bitRow[static_cast<std::size_t>(x)];
            } else if (m_layout.channels == Channels::Rgb ||
                       m_layout.channels == Channels::RgbAlpha) {
                red = samples.next();
                green = samples.next();
                blue = samples.next();
            } else {
                red = green = blue = samples.next();
            }
            if (alpha) {
                opacity = samples.next();
            }
            const int opaqueness = opacity == 0 ? 0 : std::max(1, scaled(opacity));
            out[x] = qRgba(scaled(red), scaled(green), scaled(blue), opaqueness);
        }
    }

private:
    int scaled(std::uint32_t sample) const {
        return static_cast<int>((sample * 255 + m_maxval / 2) / m_maxval);
    }

    const Layout& m_layout;
    std::uint32_t m_maxval;
    std::vector<std::uint32_t> m_bitRow;
};

// A raw raster read a stretch of rows at a time, so neither the file nor the picture is held.
class StreamedNetpbm final : public StreamedPicture {
public:
    StreamedNetpbm(std::shared_ptr<const PictureInput> input, const Header& header)
        : StreamedPicture(static_cast<int>(header.layout.width),
                          static_cast<int>(header.layout.height), hasAlpha(header.layout.channels))
        , m_input(std::move(input))
        , m_header(header)
        , m_rowBytes(static_cast<std::size_t>(smallestRaster(header.layout) /
                                              static_cast<std::uint64_t>(header.layout.height)))
        , m_rowsPerStretch(std::max<std::size_t>(1, stretchBytes / m_rowBytes))
        , m_decoder(m_header.layout)
        , m_pixels(static_cast<std::size_t>(width())) {}

    quadrino::ColorValue colorAt(int x, int y) const override {
        std::vector<unsigned char> row(m_rowBytes);
        m_input->copy(offsetOf(y), row.size(), row.data());
        decodeRow(row, m_pixels.data());
        return colorValueOf(m_pixels[static_cast<std::size_t>(x)]);
    }

private:
    static constexpr std::size_t stretchBytes = std::size_t{256} << 10;

    std::size_t offsetOf(int y) const {
        return m_header.raster + static_cast<std::size_t>(y) * m_rowBytes;
    }

    void decodeRow(std::span<const unsigned char> row, QRgb* out) const {
        Reader reader(row, m_header.kind);
        Samples samples(reader, m_header.layout);
        m_decoder.decode(samples, out);
    }

    void readNextRow(int y, quadrino::ColorValue* out) const override {
        const auto row = static_cast<std::size_t>(y);
        if (row >= m_first + m_buffered) {
            m_first = row;
            m_buffered = std::min(m_rowsPerStretch, static_cast<std::size_t>(height()) - row);
            m_rows.resize(m_buffered * m_rowBytes);
            m_input->copy(offsetOf(y), m_rows.size(), m_rows.data());
        }
        decodeRow(std::span(m_rows).subspan((row - m_first) * m_rowBytes, m_rowBytes),
                  m_pixels.data());
        for (std::size_t x = 0; x < m_pixels.size(); ++x) {
            const QRgb pixel = m_pixels[x];
            out[x] = hasHoles() && qAlpha(pixel) == 0 ? holeValue() : colorValueOf(pixel);
        }
    }

    std::shared_ptr<const PictureInput> m_input;
    Header m_header;
    std::size_t m_rowBytes;
    std::size_t m_rowsPerStretch;
    mutable RowDecoder m_decoder;
    mutable std::vector<QRgb> m_pixels;
    mutable std::vector<unsigned char> m_rows; // rows [m_first, m_first + m_buffered)
    mutable std::size_t m_first = 0;
    mutable std::size_t m_buffered = 0;
};

} // namespace

DecodedPicture decodeNetpbm(std::span<const unsigned char> bytes) {
    const Header header = readHeader(bytes, bytes.size());
    const Layout& layout = header.layout;
    Reader reader(bytes, header.kind);
    while (reader.position() < header.raster) {
        reader.advance();
    }
    const bool alpha = hasAlpha(layout.channels);
    DecodedPicture picture;
    picture.format = PictureFormat::Netpbm;
    picture.image = QImage(static_cast<int>(layout.width), static_cast<int>(layout.height),
                           alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (picture.image.isNull()) {
        reader.fail("out of memory");
    }
    picture.transparentHoles = alpha;
    Samples samples(reader, layout);
    RowDecoder decoder(layout);
    for (int y = 0; y < picture.image.height(); ++y) {
        decoder.decode(samples, reinterpret_cast<QRgb*>(picture.image.scanLine(y)));
    }
    return picture;
}

std::unique_ptr<StreamedPicture> openStreamedNetpbm(std::shared_ptr<const PictureInput> input) {
    // Enough for any header but one padded with pages of comments, which is read whole instead.
    constexpr std::size_t headBytes = std::size_t{64} << 10;
    const std::vector<unsigned char> head = input->head(headBytes);
    Header header;
    try {
        header = readHeader(head, input->size());
    } catch (const PictureError&) {
        if (head.size() < input->size()) {
            return nullptr; // the whole file tells what is wrong, or that nothing is
        }
        throw;
    }
    if (header.layout.plain) {
        return nullptr;
    }
    return std::make_unique<StreamedNetpbm>(std::move(input), header);
}

} // namespace pictures
