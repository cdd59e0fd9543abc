#include "pictures/MetafileRendering.h"

#include "pictures/BitmapHeader.h"
#include "pictures/ByteReading.h"
#include "pictures/PackedBitmap.h"
#include "pictures/SvgDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include <QByteArray>
#include <QSize>

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>
#include <uemf_safe.h>

// libemf2svg calls fontconfig's FcFini after laying out the text of a metafile, which tears down
// the library for the whole process: Qt still holds fonts from it, and fontconfig aborts on an
// assertion when it finds them ("FcCacheFini: Assertion `fcCacheChains[i] == NULL' failed"),
// killing the program. This definition, in every program that renders metafiles, takes the
// place of fontconfig's own for the converter: fontconfig stays up until the process ends, as
// Qt expects. Nothing else here calls it.
extern "C" void FcFini(void) {}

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

// The header may point at a description (UTF-16 text) and a pixel format descriptor elsewhere
// in the header record. libemf2svg follows both offsets without checking them against the
// record, reading past the end of the file for a damaged one, and neither changes the picture:
// the copy it is given says there are none.
void forgetHeaderExtras(QByteArray& contents) {
    const auto clear = [&contents](std::size_t at) {
        for (std::size_t i = 0; i < 4; ++i) {
            contents[static_cast<qsizetype>(at + i)] = 0;
        }
    };
    constexpr std::size_t descriptionLength = 60, descriptionOffset = 64;
    constexpr std::size_t pixelFormatSize = 88, pixelFormatOffset = 92;
    clear(descriptionLength);
    clear(descriptionOffset);
    const auto bytes = std::span(reinterpret_cast<const unsigned char*>(contents.constData()),
                                 static_cast<std::size_t>(contents.size()));
    if (readLe32(bytes, 4) >= pixelFormatOffset + 4) {
        clear(pixelFormatSize);
        clear(pixelFormatOffset);
    }
}

// libemf2svg reads the fields inside each record (string and bitmap offsets, point counts) as
// they stand. libUEMF, the library it is built on, checks every field of a record against the
// record's size; the converter never calls that check, so it runs here, on the copy the
// converter gets, once the walk above has found every record inside the file.
bool everyRecordSafe(const QByteArray& contents) {
    const auto bytes = std::span(reinterpret_cast<const unsigned char*>(contents.constData()),
                                 static_cast<std::size_t>(contents.size()));
    std::size_t at = 0;
    while (true) {
        if (U_emf_record_safe(contents.constData() + at) == 0) {
            return false;
        }
        if (readLe32(bytes, at) == emrEof) {
            return true;
        }
        at += readLe32(bytes, at + 4);
    }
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

// Records that carry a packed bitmap, and where it starts among their parameters (after the
// 6 bytes of size and function). libwmf's bitmap reader believes the bitmap's header: one that
// claims a size its bytes do not have sends it into an endless loop, so every such bitmap must
// pass our own decoder first.
struct BitmapRecord {
    std::uint16_t function;
    std::size_t bitmapAt;
    // Where the colour usage word is, if the record has one: only RGB colour tables (usage 0)
    // are taken, the kind our decoder reads.
    std::optional<std::size_t> colorUsageAt;
};
constexpr std::uint16_t dibBitBlt = 0x0940;
constexpr std::uint16_t dibStretchBlt = 0x0B41;
constexpr std::uint16_t dibCreatePatternBrush = 0x0142;
constexpr BitmapRecord bitmapRecords[] = {
    {dibBitBlt, 16, std::nullopt},
    {dibStretchBlt, 20, std::nullopt},
    {0x0F43, 22, 4}, // STRETCHDIB
    {0x0D33, 18, 0}, // SETDIBTODEV
    {dibCreatePatternBrush, 4, 2},
};

bool wellFormedMetafileRecord(std::span<const unsigned char> record) {
    const std::uint16_t function = readLe16(record, 4);
    const auto parameters = record.subspan(6);
    for (const BitmapRecord& kind : bitmapRecords) {
        if (kind.function != function) {
            continue;
        }
        // The two blits also come without a bitmap, as a record of exactly their fixed words
        // plus one reserved word (the high byte of a function is its count of fixed words).
        const bool blit = function == dibBitBlt || function == dibStretchBlt;
        if (blit && record.size() == 2 * ((function >> 8) + 3u)) {
            return true;
        }
        if (parameters.size() < kind.bitmapAt) {
            return false;
        }
        // A pattern brush of style BS_PATTERN (3) holds a device-dependent bitmap instead.
        constexpr std::uint16_t devicePattern = 3;
        if (function == dibCreatePatternBrush && readLe16(parameters, 0) == devicePattern) {
            return false;
        }
        if (kind.colorUsageAt && readLe16(parameters, *kind.colorUsageAt) != 0) {
            return false;
        }
        return wellFormedPackedBitmap(parameters.subspan(kind.bitmapAt));
    }
    return true;
}

// The records after the placeable header: a 9-word header, then records of a 32-bit size in
// words and a 16-bit function, ending with function 0. Returns the size of the largest record in
// words, or nothing for a damaged file.
std::optional<std::uint32_t> largestMetafileRecord(std::span<const unsigned char> file) {
    const auto records = file.subspan(placeableSize);
    const std::uint16_t type = readLe16(records, 0);
    const std::uint16_t headerWords = readLe16(records, 2);
    const std::uint16_t version = readLe16(records, 4);
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300)) {
        return {};
    }
    std::uint32_t largest = 0;
    std::size_t at = wmfHeaderSize;
    while (records.size() - at >= 6) {
        const std::uint32_t words = readLe32(records, at);
        const std::uint64_t bytes = std::uint64_t{words} * 2;
        const std::uint16_t function = readLe16(records, at + 4);
        if (bytes < 6 || bytes > records.size() - at) {
            return {};
        }
        largest = std::max(largest, words);
        if (function == 0) {
            return largest;
        }
        if (!wellFormedMetafileRecord(records.subspan(at, bytes))) {
            return {};
        }
        at += bytes;
    }
    return {};
}

// Where the metafile header keeps the size of its largest record in words.
constexpr std::size_t largestRecordField = placeableSize + 12;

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
    forgetHeaderExtras(contents);
    if (!everyRecordSafe(contents)) {
        return {};
    }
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
    const std::optional<std::uint32_t> largestRecord =
        frame ? largestMetafileRecord(file) : std::nullopt;
    if (!largestRecord) {
        return {};
    }
    const QSize size = frame->pixels;
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    wmfAPI* api = nullptr;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api != nullptr) {
            wmf_api_destroy(api);
        }
        return {};
    }
    // libwmf wants a mutable buffer but only reads it.
    QByteArray contents(reinterpret_cast<const char*>(file.data()),
                        static_cast<qsizetype>(file.size()));
    // libwmf allocates a buffer of the header's largest record size before reading any record:
    // a damaged header asks for gigabytes, and one too small would be overrun. The walk above
    // measured the real one.
    for (std::size_t i = 0; i < 4; ++i) {
        contents[static_cast<qsizetype>(largestRecordField + i)] =
            static_cast<char>((*largestRecord >> (8 * i)) & 0xFF);
    }
    QByteArray document;
    wmfD_Rect bounds{};
    if (wmf_mem_open(api, reinterpret_cast<unsigned char*>(contents.data()),
                     static_cast<long>(contents.size())) == wmf_E_None &&
        wmf_scan(api, 0, &bounds) == wmf_E_None) {
        // The scan's bounds only enclose what is drawn; the picture is the whole frame.
        bounds = frame->points;
        wmf_svg_t* device = WMF_SVG_GetData(api);
        device->out = wmf_stream_create(api, nullptr);
        device->bbox = bounds;
        device->width = static_cast<unsigned>(size.width());
        device->height = static_cast<unsigned>(size.height());
        const bool played = wmf_play(api, 0, &bounds) == wmf_E_None;
        char* svg = nullptr;
        unsigned long svgLength = 0;
        wmf_stream_destroy(api, device->out, &svg, &svgLength);
        device->out = nullptr;
        if (played && svg != nullptr) {
            document = QByteArray(svg, static_cast<qsizetype>(svgLength));
        }
        if (svg != nullptr) {
            wmf_free(api, svg);
        }
        wmf_mem_close(api);
    }
    wmf_api_destroy(api);
    if (document.isEmpty()) {
        return {};
    }
    return drawSvg(document, size);
}

} // namespace pictures
