// SPDX-License-Identifier: GPL-2.0-or-later

#include "web/ConversionCalls.h"

#include "conversion/Conversions.h"
#include "conversion/PageDocument.h"

#include <string>

namespace web {

void writeMarkup(const quadrino::Picture& picture, const Request& request,
                 quadrino::LineWriter& writer) {
    // The opening goes through the same writer as the markup, so it comes before the first line of
    // the conversion and counts towards the writer's output.
    if (request.page) {
        writer.add(quadrino::pageOpening(request.title));
    }
    // Each mode receives only the options it uses: horizontal reaches Table alone, scale reaches
    // Compact alone, and Frame ignores even the background.
    switch (request.mode) {
    case Mode::Table:
        quadrino::convertToTable(picture, request.background, request.vertical, request.horizontal,
                                 writer);
        break;
    case Mode::Css:
        quadrino::convertToStyledTable(picture, request.background, request.vertical, writer);
        break;
    case Mode::Frame:
        quadrino::convertToFrame(picture, writer);
        break;
    case Mode::Compact:
        quadrino::convertToCompactTable(picture, request.background, request.scale, writer);
        break;
    }
}

} // namespace web
