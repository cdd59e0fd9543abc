// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/Conversions.h"

#include "conversion/ColorText.h"
#include "conversion/CompactLayout.h"
#include "conversion/CompactRows.h"
#include "conversion/ConversionLines.h"
#include "conversion/ConversionSteps.h"
#include "conversion/PageDocument.h"

namespace quadrino {

namespace detail {

std::string tableOpening(const Picture& picture, std::string_view attributes) {
    std::string line = "<table width=" + integerText(picture.width()) +
                       " height=" + integerText(picture.height()) +
                       " border=0 cellspacing=0 cellpadding=0";
    line += attributes;
    line += '>';
    return line;
}

} // namespace detail

namespace {

// What a buffer and a writer do before the first line and after the last: a buffer is emptied
// once the request has passed its checks and trimmed to its text at the end; a writer is finished,
// so every byte has reached its sink on return.
void begin(OutputBuffer& buffer) {
    buffer.clear();
}
void end(OutputBuffer& buffer) {
    buffer.shrinkToFit();
}
void begin(LineWriter&) {}
void end(LineWriter& writer) {
    writer.finish();
}

template <class Lines>
void convertInto(const Picture& picture, const ConversionRequest& request, Lines& lines) {
    if (const std::optional<RequestProblem> problem = checkRequest(request, picture)) {
        throw ConversionError(*problem);
    }
    // The frame reads no pixel, not even the background's.
    const ColorValue background =
        request.mode == Mode::Frame ? noBackground : backgroundColor(request, picture);
    // Drawn before the buffer is emptied, so a source that throws leaves the last markup whole.
    const int classNumber = request.mode == Mode::StyleSheet ? request.classNumber() : 0;
    begin(lines);
    if (request.pageTitle) {
        lines.add(pageOpening(*request.pageTitle));
    }
    switch (request.mode) {
    case Mode::Table:
        detail::writeTableLines(picture, background, request, lines);
        break;
    case Mode::StyleSheet:
        detail::writeStyleSheetLines(picture, background, request, classNumber, lines);
        break;
    case Mode::Frame:
        detail::writeFrameLines(picture, lines);
        break;
    case Mode::Compact:
        detail::writeCompactLines(
            layOutCompactTable(CompactRows(picture, background), request.scale), lines);
        break;
    }
    end(lines);
}

} // namespace

void convert(const Picture& picture, const ConversionRequest& request, OutputBuffer& buffer) {
    convertInto(picture, request, buffer);
}

void convert(const Picture& picture, const ConversionRequest& request, LineWriter& writer) {
    convertInto(picture, request, writer);
}

} // namespace quadrino
