// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/Conversions.h"

#include "conversion/BudgetSearch.h"
#include "conversion/ColorReduction.h"
#include "conversion/ColorText.h"
#include "conversion/CompactLayout.h"
#include "conversion/CompactRows.h"
#include "conversion/ConversionLines.h"
#include "conversion/ConversionSteps.h"
#include "conversion/PageDocument.h"

#include <algorithm>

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

// Pixels held elsewhere, read as a picture without a copy.
class PixelView final : public Picture {
public:
    PixelView(int width, int height, const ColorValue* pixels)
        : Picture(width, height)
        , m_pixels(pixels) {}

    void readRow(int y, ColorValue* out) const override {
        const auto width = static_cast<std::size_t>(this->width());
        std::copy_n(m_pixels + width * static_cast<std::size_t>(y), width, out);
    }
    const ColorValue* heldPixels() const override { return m_pixels; }

private:
    const ColorValue* m_pixels;
};

template <class Lines>
std::optional<ReducedPicture> convertInto(const Picture& picture, const ConversionRequest& request,
                                          Lines& lines);

// Keeps the bytes handed to it while they stay within a cap, and nothing once they pass it.
class CappedTextSink final : public ByteSink {
public:
    explicit CappedTextSink(std::int64_t cap)
        : m_cap(static_cast<std::size_t>(std::max<std::int64_t>(cap, 0))) {}

    void write(const char* data, std::size_t size) override {
        if (m_overflowed) {
            return;
        }
        if (size > m_cap - m_text.size()) {
            m_overflowed = true;
            m_text = std::string();
            return;
        }
        m_text.append(data, size);
    }
    bool overflowed() const { return m_overflowed; }
    std::string take() { return std::move(m_text); }

private:
    std::size_t m_cap;
    std::string m_text;
    bool m_overflowed = false;
};

// Adds the lines of a text whose every line ends in CR LF.
template <class Lines> void addLines(std::string_view text, Lines& lines) {
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        lines.add(text.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 2);
    }
}

// The lossy compact table: the picture reduced as the request asks, then written as the exact
// table of what it became, so the table shows the reduced picture exactly. Nothing is written
// before the reduction is chosen.
template <class Lines>
ReducedPicture convertLossy(const Picture& picture, ColorValue background,
                            const ConversionRequest& request, Lines& lines) {
    ConversionRequest exact = request;
    exact.lossy.reset();
    exact.background =
        background == noBackground ? Background::none() : Background::color(background);
    // Read once: a streamed picture would be decoded again for every reading.
    std::vector<ColorValue> pixels = allPixels(picture);
    const int width = picture.width();
    const int height = picture.height();
    // The text of the smallest tolerance measured that fits the budget, so that the chosen table
    // is not laid out and written a second time. Only a fit is kept, so at most the budget is
    // held, and never more than a bound far above any mail's: a larger budget has the chosen
    // table written again. Without a budget the one table measured is the one written, and it is
    // kept within the same bound.
    constexpr std::int64_t keptEver = std::int64_t{64} << 20;
    const std::optional<std::int64_t> budget = request.lossy->maxBytes;
    const std::int64_t keptAtMost = !budget ? keptEver : *budget <= keptEver ? *budget : 0;
    std::optional<double> keptTolerance;
    std::string kept;
    // A table is written only as far as it might be kept; past that its bytes are counted.
    const std::optional<std::string> pageLine =
        exact.pageTitle ? std::optional<std::string>(pageOpening(*exact.pageTitle)) : std::nullopt;
    const auto measure = [&](const ColorValue* shown, double tolerance) {
        CappedTextSink sink(keptAtMost);
        LineWriter writer(sink, std::size_t{64} << 10);
        if (pageLine) {
            writer.add(*pageLine);
        }
        const std::int64_t bytes = detail::writeCompactLinesWithin(
            layOutCompactTable(CompactRows(PixelView(width, height, shown), background),
                               exact.scale),
            writer, keptAtMost);
        writer.finish();
        if (!sink.overflowed() && keptAtMost > 0 &&
            (!keptTolerance || tolerance < *keptTolerance)) {
            keptTolerance = tolerance;
            kept = sink.take();
        }
        return bytes;
    };
    const auto write = [&](const ReducedPicture& reduced) {
        if (keptTolerance == reduced.tolerance) {
            begin(lines);
            addLines(kept, lines);
            end(lines);
        } else {
            convertInto(PixelView(width, height, reduced.pixels.data()), exact, lines);
        }
    };

    ReducedPicture reduced = reduceToRequest(
        ColorReduction(width, height, std::move(pixels), background), *request.lossy, measure);
    write(reduced);
    return reduced;
}

template <class Lines>
std::optional<ReducedPicture> convertInto(const Picture& picture, const ConversionRequest& request,
                                          Lines& lines) {
    if (const std::optional<RequestProblem> problem = checkRequest(request, picture)) {
        throw ConversionError(*problem);
    }
    // The frame reads no pixel, not even the background's.
    const ColorValue background =
        request.mode == Mode::Frame ? noBackground : backgroundColor(request, picture);
    if (request.mode == Mode::Compact && request.lossy) {
        return convertLossy(picture, background, request, lines);
    }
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
    return std::nullopt;
}

} // namespace

std::optional<ReducedPicture> convert(const Picture& picture, const ConversionRequest& request,
                                      OutputBuffer& buffer) {
    return convertInto(picture, request, buffer);
}

std::optional<ReducedPicture> convert(const Picture& picture, const ConversionRequest& request,
                                      LineWriter& writer) {
    return convertInto(picture, request, writer);
}

} // namespace quadrino
