// SPDX-License-Identifier: GPL-2.0-or-later

// The page's way into the conversions: a picture the browser decoded, as RGBA bytes in this
// module's memory, converted with quadrino-convert's options. The markup leaves in pieces of a few
// megabytes through Module.quadrinoChunk, so a page never needs it as one string, and the rows
// read are reported through Module.quadrinoProgress.

#include "conversion/Conversions.h"
#include "conversion/LineWriter.h"
#include "conversion/Picture.h"
#include "web/ConversionCalls.h"
#include "web/RgbaPicture.h"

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
    if (mode < 0 || mode > 3) {
        return fail("unknown mode");
    }
    quadrino::ColorValue background = color & 0xFFFFFFu;
    if (backgroundKind == backgroundNone) {
        background = quadrino::noBackground;
    } else if (backgroundKind == backgroundPixel) {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return fail("the background pixel " + std::to_string(x) + "," + std::to_string(y) +
                        " lies outside the " + std::to_string(width) + " x " +
                        std::to_string(height) + " picture");
        }
        background = web::RgbaPicture(rgba, width, height, false, 0).colorAt(x, y);
    } else if (backgroundKind != backgroundColor) {
        return fail("unknown kind of background");
    }
    try {
        const web::RgbaPicture picture(rgba, width, height, holes != 0, background, sendProgress);
        PageSink sink;
        quadrino::LineWriter writer(sink);
        web::Request request;
        request.mode = static_cast<web::Mode>(mode);
        request.background = background;
        request.vertical = vertical != 0;
        request.horizontal = horizontal != 0;
        request.scale = scale;
        request.page = page != 0;
        request.title = title;
        web::writeMarkup(picture, request, writer);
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
