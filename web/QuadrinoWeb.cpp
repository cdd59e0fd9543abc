// SPDX-License-Identifier: GPL-2.0-or-later

// The page's way into the conversions: a picture the browser decoded, as RGBA bytes in this
// module's memory, converted with quadrino-convert's options. The markup leaves in pieces of a few
// megabytes through Module.quadrinoChunk, so a page never needs it as one string, and the rows
// read are reported through Module.quadrinoProgress. A lossy compact table leaves its figures and
// the picture it shows behind, for the page to read once the conversion returns.

#include "conversion/BudgetSearch.h"
#include "conversion/ConversionRequest.h"
#include "conversion/Conversions.h"
#include "conversion/LineWriter.h"
#include "conversion/Picture.h"
#include "web/RgbaPicture.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <emscripten/emscripten.h>

namespace {

// Hands a piece of the markup to the page while it still lies in this module's memory; the page
// copies what it keeps, since the bytes are overwritten by the next piece.
EM_JS(void, sendChunk, (const char* data, std::size_t size),
      { Module.quadrinoChunk(HEAPU8.subarray(data, data + size)); });

EM_JS(void, sendProgress, (int rows, int height), {
    if (Module.quadrinoProgress) {
        Module.quadrinoProgress(rows, height);
    }
});

constexpr int backgroundColor = 0;
constexpr int backgroundNone = 1;
constexpr int backgroundPixel = 2;

// The page's numbers for the modes.
constexpr std::array modes = {quadrino::Mode::Table, quadrino::Mode::StyleSheet,
                              quadrino::Mode::Frame, quadrino::Mode::Compact};

class PageSink final : public quadrino::ByteSink {
public:
    void write(const char* data, std::size_t size) override { sendChunk(data, size); }
};

std::string lastMessage;
double lastSize = 0;

// What the last lossy conversion chose and what it cost, with the picture its table shows as RGBA
// bytes until the page takes them.
struct Reduction {
    double bytes = 0;
    double tolerance = 0;
    double mean = 0;
    double percentile99 = 0;
    std::uint8_t* rgba = nullptr;
};
Reduction lastReduction;
// The fewest bytes the last budget that could not be met reached; 0 after any other outcome.
double lastSmallest = 0;

void forgetReduction() {
    std::free(lastReduction.rgba);
    lastReduction = Reduction{};
    lastSmallest = 0;
}

// The reduced pixels as a browser draws them: holes that show the page are transparent, every
// other pixel opaque, the background's colour included, as the original picture shows it.
std::uint8_t* rgbaOf(const std::vector<quadrino::ColorValue>& pixels) {
    auto* rgba = static_cast<std::uint8_t*>(std::malloc(pixels.size() * 4));
    if (rgba == nullptr) {
        return nullptr;
    }
    std::uint8_t* out = rgba;
    for (const quadrino::ColorValue value : pixels) {
        const bool hole = value == quadrino::noBackground;
        out[0] = hole ? 0 : static_cast<std::uint8_t>(value & 0xFFu);
        out[1] = hole ? 0 : static_cast<std::uint8_t>((value >> 8) & 0xFFu);
        out[2] = hole ? 0 : static_cast<std::uint8_t>((value >> 16) & 0xFFu);
        out[3] = hole ? 0 : 0xFF;
        out += 4;
    }
    return rgba;
}

void keep(const quadrino::ReducedPicture& reduced) {
    lastReduction.bytes = static_cast<double>(reduced.bytes);
    lastReduction.tolerance = reduced.tolerance;
    lastReduction.mean = reduced.error.mean;
    lastReduction.percentile99 = reduced.error.percentile99;
    lastReduction.rgba = rgbaOf(reduced.pixels);
}

int fail(std::string message) {
    lastMessage = std::move(message);
    return 1;
}

} // namespace

extern "C" {

// Room for a picture's RGBA bytes, or 0 when memory runs out.
EMSCRIPTEN_KEEPALIVE std::uint8_t* quadrino_allocate(double bytes) {
    return static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(bytes)));
}

EMSCRIPTEN_KEEPALIVE void quadrino_release(void* block) {
    std::free(block);
}

// Converts the picture and returns 0, or 1 with quadrino_message() saying why. mode is 0 table,
// 1 style sheet, 2 frame, 3 compact; backgroundKind 0 takes color (a colour value), 1 none, 2 the
// colour of pixel (x, y) whatever its alpha, as a click on the picture does. In compact mode a
// maxBytes above 0 is --max-bytes and a tolerance of 0 or more is --tolerance; with either the
// table is lossy and quadrino_reduced_*() tell what it became. Other modes ignore both, as the
// page only offers them in compact mode.
EMSCRIPTEN_KEEPALIVE int quadrino_convert(const std::uint8_t* rgba, int width, int height,
                                          int holes, int mode, int backgroundKind,
                                          quadrino::ColorValue color, int x, int y, int vertical,
                                          int horizontal, int scale, int page, const char* title,
                                          double maxBytes, double tolerance) {
    lastMessage.clear();
    lastSize = 0;
    forgetReduction();
    if (mode < 0 || mode >= static_cast<int>(modes.size())) {
        return fail("unknown mode");
    }
    quadrino::ConversionRequest request;
    request.mode = modes[static_cast<std::size_t>(mode)];
    if (backgroundKind == backgroundColor) {
        request.background = quadrino::Background::color(color & 0xFFFFFFu);
    } else if (backgroundKind == backgroundNone) {
        request.background = quadrino::Background::none();
    } else if (backgroundKind == backgroundPixel) {
        request.background = quadrino::Background::pixel(x, y);
    } else {
        return fail("unknown kind of background");
    }
    request.percentRowHeights = vertical != 0;
    request.percentColumnWidths = horizontal != 0;
    request.scale = scale;
    if (page != 0) {
        request.pageTitle = title;
    }
    if (request.mode == quadrino::Mode::Compact && (maxBytes > 0 || tolerance >= 0)) {
        quadrino::LossyCompact& lossy = request.lossy.emplace();
        if (maxBytes > 0) {
            // A budget past what a table could take is no budget at all; capped so that the
            // conversion to a whole number stays defined.
            constexpr double largest = 1e15;
            lossy.maxBytes = static_cast<std::int64_t>(maxBytes < largest ? maxBytes : largest);
        }
        if (tolerance >= 0) {
            lossy.tolerance = tolerance;
        }
    }
    try {
        // The background's pixel is read whatever its alpha, before holes take its colour.
        const web::RgbaPicture stored(rgba, width, height, false, 0);
        if (const auto problem = quadrino::checkRequest(request, stored)) {
            if (problem->kind == quadrino::RequestProblem::Kind::PixelOutsidePicture) {
                return fail("the background pixel " + std::to_string(x) + "," + std::to_string(y) +
                            " lies outside the " + std::to_string(width) + " x " +
                            std::to_string(height) + " picture");
            }
            return fail(quadrino::describe(*problem));
        }
        const quadrino::ColorValue background = quadrino::backgroundColor(request, stored);
        const web::RgbaPicture picture(rgba, width, height, holes != 0, background, sendProgress);
        PageSink sink;
        quadrino::LineWriter writer(sink);
        const std::optional<quadrino::ReducedPicture> reduced =
            quadrino::convert(picture, request, writer);
        lastSize = static_cast<double>(writer.size());
        if (reduced) {
            keep(*reduced);
        }
        return 0;
    } catch (const quadrino::ConversionError& error) {
        if (error.problem().kind == quadrino::RequestProblem::Kind::BudgetUnreachable) {
            lastSmallest = static_cast<double>(error.problem().smallestBytes);
        }
        return fail(error.what());
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
}

// Why the last conversion failed.
EMSCRIPTEN_KEEPALIVE const char* quadrino_message() {
    return lastMessage.c_str();
}

// The last conversion's size as the window's caption gives it: characters without line ends.
EMSCRIPTEN_KEEPALIVE double quadrino_size() {
    return lastSize;
}

// The last lossy table's bytes, line ends included; 0 when the last conversion was exact.
EMSCRIPTEN_KEEPALIVE double quadrino_reduced_bytes() {
    return lastReduction.bytes;
}

// The CIEDE2000 tolerance the last lossy table was reduced with; 0 for the exact picture.
EMSCRIPTEN_KEEPALIVE double quadrino_reduced_tolerance() {
    return lastReduction.tolerance;
}

// How far the last lossy table strays from the picture, in CIEDE2000 over its painted pixels: the
// mean, and the difference 99 in 100 of them stay within.
EMSCRIPTEN_KEEPALIVE double quadrino_reduced_mean() {
    return lastReduction.mean;
}

EMSCRIPTEN_KEEPALIVE double quadrino_reduced_percentile99() {
    return lastReduction.percentile99;
}

// The picture the last lossy table shows, as RGBA bytes of the picture's size, handed over: the
// caller releases the block with quadrino_release(). 0 when there is none, when memory ran out,
// or once taken.
EMSCRIPTEN_KEEPALIVE std::uint8_t* quadrino_reduced_pixels() {
    std::uint8_t* rgba = lastReduction.rgba;
    lastReduction.rgba = nullptr;
    return rgba;
}

// The fewest bytes reached when the last conversion failed because its budget could not be met;
// 0 after any other outcome.
EMSCRIPTEN_KEEPALIVE double quadrino_smallest_bytes() {
    return lastSmallest;
}

} // extern "C"
