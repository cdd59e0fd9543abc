// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/metafile/renderer/MetafileRendering.h"

#include "pictures/ByteReading.h"
#include "pictures/metafile/renderer/SvgDrawing.h"

#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>
#include <uemf_safe.h>

// libemf2svg calls fontconfig's FcFini after laying out the text of a metafile, which tears down
// the library for the whole process: Qt still holds fonts from it, and fontconfig aborts on an
// assertion when it finds them ("FcCacheFini: Assertion `fcCacheChains[i] == NULL' failed"),
// killing the renderer. This definition takes the place of fontconfig's own for the converter:
// fontconfig stays up until the process ends, as Qt expects. Nothing else here calls it.
extern "C" void FcFini(void) {}

namespace pictures {

namespace {

constexpr std::uint32_t emrEof = 14;

std::span<const unsigned char> bytesOf(const QByteArray& contents) {
    return {reinterpret_cast<const unsigned char*>(contents.constData()),
            static_cast<std::size_t>(contents.size())};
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
    if (readLe32(bytesOf(contents), 4) >= pixelFormatOffset + 4) {
        clear(pixelFormatSize);
        clear(pixelFormatOffset);
    }
}

// libemf2svg reads the fields inside each record (string and bitmap offsets, point counts) as
// they stand. libUEMF, the library it is built on, checks every field of a record against the
// record's size; the converter never calls that check, so it runs here, on the copy the
// converter gets. readMetafileFrame has already found every record inside the file.
bool everyRecordSafe(const QByteArray& contents) {
    const auto bytes = bytesOf(contents);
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

QByteArray enhancedMetafileSvg(std::span<const unsigned char> file, QSize size) {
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
    QByteArray document = converted != 0 && svg != nullptr
                              ? QByteArray(svg, static_cast<qsizetype>(svgLength))
                              : QByteArray();
    std::free(svg);
    return document;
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

    // largestRecordWords, when given, replaces the header's own figure in libwmf's copy: libwmf
    // allocates a buffer of that size before reading any record, so a damaged header asks for
    // gigabytes, and one too small would be overrun.
    bool open(std::span<const unsigned char> file, std::uint32_t largestRecordWords = 0) {
        if (m_api == nullptr) {
            return false;
        }
        // libwmf wants a mutable buffer but only reads it.
        m_contents = QByteArray(reinterpret_cast<const char*>(file.data()),
                                static_cast<qsizetype>(file.size()));
        if (largestRecordWords != 0) {
            for (std::size_t i = 0; i < 4; ++i) {
                m_contents[static_cast<qsizetype>(largestRecordField + i)] =
                    static_cast<char>((largestRecordWords >> (8 * i)) & 0xFF);
            }
        }
        m_open = wmf_mem_open(m_api, reinterpret_cast<unsigned char*>(m_contents.data()),
                              static_cast<long>(m_contents.size())) == wmf_E_None;
        return m_open;
    }

    bool scan() {
        wmfD_Rect bounds{};
        return wmf_scan(m_api, 0, &bounds) == wmf_E_None;
    }

    // Plays the scanned file into an SVG document of the whole frame; empty when it fails.
    QByteArray playToSvg(const MetafileFrame& frame) {
        // The scan's bounds only enclose what is drawn; the picture is the whole frame.
        wmfD_Rect bounds{};
        bounds.TL = {frame.leftPoints, frame.topPoints};
        bounds.BR = {frame.rightPoints, frame.bottomPoints};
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

QByteArray placeableMetafileSvg(std::span<const unsigned char> file, const MetafileFrame& frame) {
    WmfPlayer player;
    if (!player.open(file, frame.largestRecordWords) || !player.scan()) {
        return {};
    }
    return player.playToSvg(frame);
}

// An empty placeable metafile, 1 x 1 at 96 dpi: the header, then the end record.
constexpr unsigned char emptyMetafile[] = {
    0xd7, 0xcd, 0xc6, 0x9a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, // placeable header
    0x01, 0x00, 0x60, 0x00, 0x00, 0x00, 0x00, 0x00, 0x71, 0x57,             //
    0x01, 0x00, 0x09, 0x00, 0x00, 0x03, 0x0c, 0x00, 0x00, 0x00, 0x00, 0x00, // metafile header
    0x03, 0x00, 0x00, 0x00, 0x00, 0x00,                                     //
    0x03, 0x00, 0x00, 0x00, 0x00, 0x00,                                     // end of file
};

} // namespace

bool drawMetafile(MetafileKind kind, std::span<const unsigned char> file,
                  const MetafileFrame& frame, QImage& target) {
    if (target.size() != frame.pixels) {
        return false;
    }
    const QByteArray document = kind == MetafileKind::Enhanced
                                    ? enhancedMetafileSvg(file, frame.pixels)
                                    : placeableMetafileSvg(file, frame);
    return !document.isEmpty() && drawSvg(document, target);
}

QImage renderMetafileHere(MetafileKind kind, std::span<const unsigned char> file) {
    const std::optional<MetafileFrame> frame = readMetafileFrame(kind, file);
    if (!frame) {
        return {};
    }
    QImage image(frame->pixels, QImage::Format_ARGB32);
    if (image.isNull()) {
        return {};
    }
    image.fill(Qt::transparent);
    if (!drawMetafile(kind, file, *frame, image)) {
        return {};
    }
    return image;
}

bool libwmfLacksFonts() {
    WmfPlayer probe;
    return !probe.open(emptyMetafile) || !probe.scan();
}

} // namespace pictures
