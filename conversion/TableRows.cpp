// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/TableRows.h"

#include "conversion/ColorText.h"
#include "conversion/ConversionSteps.h"
#include "conversion/TextTables.h"

#include <algorithm>
#include <cstring>

namespace quadrino {

namespace {

constexpr std::string_view rowEnd = "</tr>";
constexpr std::string_view cellEnd = "></td>";
constexpr std::string_view colspan = " colspan=";
// The most common cell, written whole with one fixed-size copy and then given its colour. The
// array is padded so the copy can be a power of two long.
constexpr std::size_t colorCellLength = 27;
constexpr std::size_t colorCellHexOffset = 14;
constexpr char colorCell[32] = "<td bgcolor=\"#000000\"></td>";
// Where a coloured cell's opening ends and a span may follow.
constexpr std::size_t colorCellOpeningLength = 21;
constexpr char plainCell[16] = "<td></td>";
constexpr std::size_t plainCellLength = 9;
constexpr char spanCell[16] = "<td colspan=";
constexpr std::size_t spanCellLength = 12;
constexpr char bgcolorAttribute[16] = " bgcolor=\"#";
constexpr std::size_t bgcolorAttributeLength = 11;
// Fixed-size stores reach at most this far past the text they leave behind.
constexpr std::size_t storeSlack = 32;

static_assert(std::string_view(colorCell).size() == colorCellLength);
static_assert(std::string_view(plainCell).size() == plainCellLength);
static_assert(std::string_view(spanCell).size() == spanCellLength);
static_assert(std::string_view(bgcolorAttribute).size() == bgcolorAttributeLength);

char* writeSpanAndEnd(char* out, int run) {
    std::memcpy(out, colspan.data(), colspan.size());
    out = detail::writeDecimal(out + colspan.size(), static_cast<std::uint32_t>(run));
    std::memcpy(out, cellEnd.data(), cellEnd.size());
    return out + cellEnd.size();
}

// One cell per run of equal colour, a run longer than a colspan can count taking several cells.
// This is where nearly all the output of a large picture is written, so each cell is a few
// fixed-size copies and table lookups.
char* writeMergedCells(const ColorValue* pixels, int width, ColorValue background, char* out) {
    int x = 0;
    while (x < width) {
        const ColorValue color = pixels[x];
        int run = 1;
        const int runLimit = std::min(width - x, detail::maxColumnSpan);
        while (run < runLimit && pixels[x + run] == color) {
            ++run;
        }
        if (color != background) {
            std::memcpy(out, colorCell, sizeof colorCell);
            detail::writeHexColor(out + colorCellHexOffset, color);
            if (run == 1) {
                out += colorCellLength;
            } else {
                out = writeSpanAndEnd(out + colorCellOpeningLength, run);
            }
        } else if (run == 1) {
            std::memcpy(out, plainCell, sizeof plainCell);
            out += plainCellLength;
        } else {
            std::memcpy(out, spanCell, sizeof spanCell);
            out = detail::writeDecimal(out + spanCellLength, static_cast<std::uint32_t>(run));
            std::memcpy(out, cellEnd.data(), cellEnd.size());
            out += cellEnd.size();
        }
        x += run;
    }
    return out;
}

// One cell per pixel, each with its width, so the first row fixes the table's columns.
char* writeWidthCells(const ColorValue* pixels, int width, ColorValue background,
                      std::string_view prefix, char* out) {
    for (int x = 0; x < width; ++x) {
        std::memcpy(out, prefix.data(), prefix.size());
        out += prefix.size();
        if (pixels[x] != background) {
            std::memcpy(out, bgcolorAttribute, sizeof bgcolorAttribute);
            out = detail::writeHexColor(out + bgcolorAttributeLength, pixels[x]);
            *out++ = '"';
        }
        std::memcpy(out, cellEnd.data(), cellEnd.size());
        out += cellEnd.size();
    }
    return out;
}

// Longest text one pixel can add to a merged row: a single coloured cell. A spanning cell is
// longer but covers at least two pixels.
constexpr std::size_t mergedBytesPerPixel = colorCellLength;
static_assert(colorCellOpeningLength + 9 + detail::maxDecimalDigits + 6 <= 2 * mergedBytesPerPixel);

std::size_t mergedRoom(int width) {
    return static_cast<std::size_t>(width) * mergedBytesPerPixel + rowEnd.size() + storeSlack;
}

} // namespace

TableRows TableRows::forTable(int width, int height, ColorValue background,
                              const ConversionRequest& request) {
    TableRows rows;
    rows.m_width = width;
    rows.m_background = background;
    rows.m_widthCellsInFirstRow = true;
    // The conversions always write "." in the HTML: a browser reads "33,33300%" as 33 pixels.
    rows.m_rowOpening =
        request.percentRowHeights
            ? std::string("<tr height=\"").append(percentText(100.0 / height, '.')).append("%\">")
            : std::string("<tr height=\"1\">");
    rows.m_widthCellPrefix =
        request.percentColumnWidths
            ? std::string("<td width=\"").append(percentText(100.0 / width, '.')).append("%\"")
            : std::string("<td width=1");
    const std::size_t widthCellBytes =
        rows.m_widthCellPrefix.size() + bgcolorAttributeLength + 6 + 1 + cellEnd.size();
    rows.m_roomForCells =
        std::max(mergedRoom(width),
                 static_cast<std::size_t>(width) * widthCellBytes + rowEnd.size() + storeSlack);
    return rows;
}

TableRows TableRows::forStyleSheet(int width, ColorValue background,
                                   const ConversionRequest& request) {
    TableRows rows;
    rows.m_width = width;
    rows.m_background = background;
    rows.m_widthCellsInFirstRow = false;
    rows.m_rowOpening = request.percentRowHeights ? "<tr height=\"100%\">" : "<tr>";
    rows.m_roomForCells = mergedRoom(width);
    return rows;
}

char* TableRows::writeCells(int y, const ColorValue* pixels, char* out) const {
    if (y == 0 && m_widthCellsInFirstRow) {
        out = writeWidthCells(pixels, m_width, m_background, m_widthCellPrefix, out);
    } else {
        out = writeMergedCells(pixels, m_width, m_background, out);
    }
    std::memcpy(out, rowEnd.data(), rowEnd.size());
    return out + rowEnd.size();
}

} // namespace quadrino
