// SPDX-License-Identifier: GPL-2.0-or-later

// The page's way into the conversions: a picture the browser decoded, as RGBA bytes in this
// module's memory, converted with quadrino-convert's options. The markup leaves in pieces of a few
// megabytes through Module.quadrinoChunk, so a page never needs it as one string, and the rows
// read are reported through Module.quadrinoProgress.

#include "conversion/ConversionRequest.h"
#include "conversion/Conversions.h"
#include "conversion/LineWriter.h"
#include "conversion/Picture.h"
#include "web/RgbaPicture.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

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
// colour of pixel (x, y) whatever its alpha, as a click on the picture does.
EMSCRIPTEN_KEEPALIVE int quadrino_convert(const std::uint8_t* rgba, int width, int height,
                                          int holes, int mode, int backgroundKind,
                                          quadrino::ColorValue color, int x, int y, int vertical,
                                          int horizontal, int scale, int page, const char* title) {
    lastMessage.clear();
    lastSize = 0;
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
        quadrino::convert(picture, request, writer);
        lastSize = static_cast<double>(writer.size());
        return 0;
    } catch (const quadrino::ConversionError& error) {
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

} // extern "C"
