#include "pictures/MetafileRendering.h"

#include "pictures/BitmapHeader.h"
#include "pictures/PictureError.h"
#include "pictures/ByteReading.h"
#include "pictures/SvgDrawing.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include <QByteArray>
#include <QSize>

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

namespace pictures {

namespace {

bool sensibleSize(std::int64_t width, std::int64_t height) {
    return width >= 1 && height >= 1 && width <= maxBitmapDimension && height <= maxBitmapDimension;
}

// Enhanced metafile records: a 32-bit type and a 32-bit size that includes the type and size.
constexpr std::uint32_t emrHeader = 1;
constexpr std::uint32_t emrEof = 14;
constexpr std::uint32_t emfSignature = 0x464D4520; // " EMF"
constexpr std::size_t emfHeaderSize = 88;

// Walks every record before the converter sees the file: libemf2svg trusts record sizes, so a
// record that claims to run past the end, or a file that stops before EMR_EOF, never reaches it.
bool wellFormedEnhancedMetafile(std::span<const unsigned char> file) {
    if (file.size() < emfHeaderSize || readLe32(file, 0) != emrHeader ||
        readLe32(file, 4) < emfHeaderSize || readLe32(file, 40) != emfSignature) {
        return false;
    }
    std::size_t at = 0;
    while (file.size() - at >= 8) {
        const std::uint32_t type = readLe32(file, at);
        const std::uint32_t size = readLe32(file, at + 4);
        if (size < 8 || size % 4 != 0 || size > file.size() - at) {
            return false;
        }
        if (type == emrEof) {
            return true;
        }
        at += size;
    }
    return false;
}

// The natural size is the header's bounds in device pixels (inclusive), or, for a metafile that
// records none, its frame in hundredths of a millimetre at 96 pixels per inch.
QSize enhancedMetafileSize(std::span<const unsigned char> file) {
    const std::int64_t left = readLe32Signed(file, 8);
    const std::int64_t top = readLe32Signed(file, 12);
    const std::int64_t right = readLe32Signed(file, 16);
    const std::int64_t bottom = readLe32Signed(file, 20);
    if (sensibleSize(right - left + 1, bottom - top + 1)) {
        return {static_cast<int>(right - left + 1), static_cast<int>(bottom - top + 1)};
    }
    const auto pixels = [](std::int64_t hundredthsOfMm) {
        return std::llround(static_cast<double>(hundredthsOfMm) * 96.0 / 2540.0);
    };
    const std::int64_t width =
        pixels(std::int64_t{readLe32Signed(file, 32)} - readLe32Signed(file, 24));
    const std::int64_t height =
        pixels(std::int64_t{readLe32Signed(file, 36)} - readLe32Signed(file, 28));
    if (sensibleSize(width, height)) {
        return {static_cast<int>(width), static_cast<int>(height)};
    }
    return {};
}

// Windows metafiles are read only with the Aldus placeable header in front, which is where
// their size in inches lives; its checksum is the XOR of its first ten 16-bit words.
constexpr std::uint32_t placeableKey = 0x9AC6CDD7;
constexpr std::size_t placeableSize = 22;
constexpr std::size_t wmfHeaderSize = 18;

// The frame of a placeable metafile: its natural size in pixels at 96 per inch, and the same
// rectangle in points, the unit libwmf's devices work in.
struct PlaceableFrame {
    QSize pixels;
    wmfD_Rect points{};
};

std::optional<PlaceableFrame> placeableFrame(std::span<const unsigned char> file) {
    if (file.size() < placeableSize + wmfHeaderSize || readLe32(file, 0) != placeableKey) {
        return {};
    }
    std::uint16_t checksum = 0;
    for (std::size_t word = 0; word < 10; ++word) {
        checksum ^= readLe16(file, 2 * word);
    }
    if (checksum != readLe16(file, 20)) {
        return {};
    }
    const auto coordinate = [&](std::size_t at) {
        return static_cast<double>(static_cast<std::int16_t>(readLe16(file, at)));
    };
    const double unitsPerInch = readLe16(file, 14);
    if (unitsPerInch == 0) {
        return {};
    }
    const double left = coordinate(6);
    const double top = coordinate(8);
    const double right = coordinate(10);
    const double bottom = coordinate(12);
    const std::int64_t width = std::llround((right - left) * 96.0 / unitsPerInch);
    const std::int64_t height = std::llround((bottom - top) * 96.0 / unitsPerInch);
    if (!sensibleSize(width, height)) {
        return {};
    }
    PlaceableFrame frame;
    frame.pixels = QSize(static_cast<int>(width), static_cast<int>(height));
    const double toPoints = 72.0 / unitsPerInch;
    frame.points.TL = {static_cast<float>(left * toPoints), static_cast<float>(top * toPoints)};
    frame.points.BR = {static_cast<float>(right * toPoints), static_cast<float>(bottom * toPoints)};
    return frame;
}

// The records after the placeable header: a 9-word header, then records of a 32-bit size in
// words and a 16-bit function, ending with function 0.
bool wellFormedMetafileRecords(std::span<const unsigned char> file) {
    const auto records = file.subspan(placeableSize);
    const std::uint16_t type = readLe16(records, 0);
    const std::uint16_t headerWords = readLe16(records, 2);
    const std::uint16_t version = readLe16(records, 4);
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300)) {
        return false;
    }
    std::size_t at = wmfHeaderSize;
    while (records.size() - at >= 6) {
        const std::uint64_t bytes = std::uint64_t{readLe32(records, at)} * 2;
        const std::uint16_t function = readLe16(records, at + 4);
        if (bytes < 6 || bytes > records.size() - at) {
            return false;
        }
        if (function == 0) {
            return true;
        }
        at += bytes;
    }
    return false;
}

// One run of libwmf over a file in memory, with its SVG device.
class WmfPlayer {
public:
    WmfPlayer() {
        wmfAPI_Options options{};
        options.function = wmf_svg_function;
        const unsigned long flags =
            WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
        if (wmf_api_create(&m_api, flags, &options) != wmf_E_None && m_api != nullptr) {
            wmf_api_destroy(m_api);
            m_api = nullptr;
        }
    }
    ~WmfPlayer() {
        if (m_api == nullptr) {
            return;
        }
        if (m_open) {
            wmf_mem_close(m_api);
        }
        wmf_api_destroy(m_api);
    }
    WmfPlayer(const WmfPlayer&) = delete;
    WmfPlayer& operator=(const WmfPlayer&) = delete;

    bool open(std::span<const unsigned char> file) {
        if (m_api == nullptr) {
            return false;
        }
        // libwmf wants a mutable buffer but only reads it.
        m_contents = QByteArray(reinterpret_cast<const char*>(file.data()),
                                static_cast<qsizetype>(file.size()));
        m_open = wmf_mem_open(m_api, reinterpret_cast<unsigned char*>(m_contents.data()),
                              static_cast<long>(m_contents.size())) == wmf_E_None;
        return m_open;
    }

    bool scan() {
        wmfD_Rect bounds{};
        return wmf_scan(m_api, 0, &bounds) == wmf_E_None;
    }

    // Plays the scanned file into an SVG document of the whole frame; empty when it fails.
    QByteArray playToSvg(const PlaceableFrame& frame) {
        // The scan's bounds only enclose what is drawn; the picture is the whole frame.
        wmfD_Rect bounds = frame.points;
        wmf_svg_t* device = WMF_SVG_GetData(m_api);
        device->out = wmf_stream_create(m_api, nullptr);
        device->bbox = bounds;
        device->width = static_cast<unsigned>(frame.pixels.width());
        device->height = static_cast<unsigned>(frame.pixels.height());
        const bool played = wmf_play(m_api, 0, &bounds) == wmf_E_None;
        char* svg = nullptr;
        unsigned long svgLength = 0;
        wmf_stream_destroy(m_api, device->out, &svg, &svgLength);
        device->out = nullptr;
        QByteArray document;
        if (played && svg != nullptr) {
            document = QByteArray(svg, static_cast<qsizetype>(svgLength));
        }
        if (svg != nullptr) {
            wmf_free(m_api, svg);
        }
        return document;
    }

private:
    wmfAPI* m_api = nullptr;
    QByteArray m_contents;
    bool m_open = false;
};

// libwmf resolves its default font before it reads a single record, and without any font (Debian's
// fonts-urw-base35, which libwmf only recommends) it refuses every file, text or not. Scanning an
// empty metafile that is known to be good tells that apart from a damaged file.
constexpr unsigned char emptyMetafile[] = {
    0xd7, 0xcd, 0xc6, 0x9a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, // placeable header:
    0x01, 0x00, 0x60, 0x00, 0x00, 0x00, 0x00, 0x00, 0x71, 0x57,             // 1 x 1 at 96 dpi
    0x01, 0x00, 0x09, 0x00, 0x00, 0x03, 0x0c, 0x00, 0x00, 0x00, 0x00, 0x00, // metafile header
    0x03, 0x00, 0x00, 0x00, 0x00, 0x00,                                     //
    0x03, 0x00, 0x00, 0x00, 0x00, 0x00,                                     // end of file
};

bool libwmfLacksFonts() {
    WmfPlayer probe;
    return !probe.open(emptyMetafile) || !probe.scan();
}

} // namespace

QImage renderEnhancedMetafile(std::span<const unsigned char> file) {
    if (!wellFormedEnhancedMetafile(file)) {
        return {};
    }
    const QSize size = enhancedMetafileSize(file);
    if (size.isEmpty()) {
        return {};
    }
    // The converter takes a mutable buffer; give it a copy rather than the read-only mapping.
    QByteArray contents(reinterpret_cast<const char*>(file.data()),
                        static_cast<qsizetype>(file.size()));
    char noNamespace[] = "";
    generatorOptions options{};
    options.nameSpace = noNamespace;
    options.verbose = false;
    options.emfplus = false; // dual EMF+ files also carry GDI records for the same picture
    options.svgDelimiter = true;
    options.imgWidth = size.width();
    options.imgHeight = size.height();
    char* svg = nullptr;
    std::size_t svgLength = 0;
    const int converted = emf2svg(contents.data(), static_cast<std::size_t>(contents.size()), &svg,
                                  &svgLength, &options);
    const QByteArray document = converted != 0 && svg != nullptr
                                    ? QByteArray(svg, static_cast<qsizetype>(svgLength))
                                    : QByteArray();
    std::free(svg);
    if (document.isEmpty()) {
        return {};
    }
    return drawSvg(document, size);
}

QImage renderMetafile(std::span<const unsigned char> file) {
    const std::optional<PlaceableFrame> frame = placeableFrame(file);
    if (!frame || !wellFormedMetafileRecords(file)) {
        return {};
    }
    WmfPlayer player;
    if (!player.open(file)) {
        return {};
    }
    if (!player.scan()) {
        if (libwmfLacksFonts()) {
            throw PictureError(missingFontsMessage);
        }
        return {};
    }
    const QByteArray document = player.playToSvg(*frame);
    if (document.isEmpty()) {
        return {};
    }
    return drawSvg(document, frame->pixels);
}

} // namespace pictures
