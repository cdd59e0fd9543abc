/*
 * Turns a metafile held in memory into pixels in two steps: a converter, libemf2svg or libwmf
 * depending on the kind, rewrites the records as an SVG document, and drawSvg paints that document
 * over the target. An empty document is how both converters' wrappers report failure, which
 * drawMetafile turns into false. drawMetafile needs an image already sized to the frame, while
 * renderMetafileHere reads the frame and makes that image itself.
 */
#include "pictures/renderer/MetafileRendering.h"

#include "pictures/renderer/SvgDrawing.h"

#include <cstdlib>

#include <QByteArray>

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

namespace pictures {

namespace {

QByteArray enhancedMetafileSvg(std::span<const unsigned char> file, QSize size) {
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
    // emf2svg returns 0 on failure. QByteArray copies the bytes, so the converter's buffer can be
    // freed before returning.
    QByteArray document = converted != 0 && svg != nullptr
                              ? QByteArray(svg, static_cast<qsizetype>(svgLength))
                              : QByteArray();
    // Runs on failure too, as free accepts null.
    std::free(svg);
    return document;
}

QByteArray placeableMetafileSvg(std::span<const unsigned char> file, const MetafileFrame& frame) {
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    wmfAPI* api = nullptr;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    // A failed creation can still leave a partly built api, which has to be destroyed as well.
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api != nullptr) {
            wmf_api_destroy(api);
        }
        return {};
    }
    // libwmf wants a mutable buffer but only reads it.
    QByteArray contents(reinterpret_cast<const char*>(file.data()),
                        static_cast<qsizetype>(file.size()));
    QByteArray document;
    wmfD_Rect bounds{};
    if (wmf_mem_open(api, reinterpret_cast<unsigned char*>(contents.data()),
                     static_cast<long>(contents.size())) == wmf_E_None &&
        wmf_scan(api, 0, &bounds) == wmf_E_None) {
        // The scan's bounds only enclose what is drawn; the picture is the whole frame.
        bounds.TL = {frame.leftPoints, frame.topPoints};
        bounds.BR = {frame.rightPoints, frame.bottomPoints};
        wmf_svg_t* device = WMF_SVG_GetData(api);
        // Without a FILE the stream collects its output in memory.
        device->out = wmf_stream_create(api, nullptr);
        device->bbox = bounds;
        device->width = static_cast<unsigned>(frame.pixels.width());
        device->height = static_cast<unsigned>(frame.pixels.height());
        // The result is only noted here, because the stream has to be ended whether or not playing
        // worked.
        const bool played = wmf_play(api, 0, &bounds) == wmf_E_None;
        char* svg = nullptr;
        unsigned long svgLength = 0;
        // Ends the stream and hands over its buffer, which came from the api's allocator and so
        // goes back through wmf_free, before the api is destroyed.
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
    return document;
}

} // namespace

bool drawMetafile(MetafileKind kind, std::span<const unsigned char> file,
                  const MetafileFrame& frame, QImage& target) {
    // drawSvg stretches the document over the whole target, so a 200 x 200 image for a 200 x 100
    // frame would come out distorted; it is refused before any conversion.
    if (target.size() != frame.pixels) {
        return false;
    }
    const QByteArray document = kind == MetafileKind::Enhanced
                                    ? enhancedMetafileSvg(file, frame.pixels)
                                    : placeableMetafileSvg(file, frame);
    return !document.isEmpty() && drawSvg(document, target);
}

// Returns a null image for every failure: an unreadable frame, an image that cannot be allocated,
// or a failed conversion or drawing.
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

} // namespace pictures
