// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// The lines of the four conversions, written to any line list that offers add(),
// beginAppendToLast() and endAppendToLast(): the OutputBuffer that the window keeps, or the
// LineWriter that hands them on to a file as they come. Templates rather than an interface, so the
// buffer's path compiles to the same direct calls it always had.

#include "conversion/ColorText.h"
#include "conversion/CompactLayout.h"
#include "conversion/CompactWriter.h"
#include "conversion/ConversionRequest.h"
#include "conversion/ConversionSteps.h"
#include "conversion/LineWriter.h"
#include "conversion/Picture.h"
#include "conversion/TableRows.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quadrino::detail {

// Adds one line per picture row. Each row's opening line is added before its pixels are read, so
// a read that fails leaves it in the output.
template <class Lines> void addRows(const Picture& picture, const TableRows& rows, Lines& lines) {
    std::vector<ColorValue> pixels(static_cast<std::size_t>(picture.width()));
    for (int y = 0; y < picture.height(); ++y) {
        lines.add(rows.rowOpening());
        picture.readRow(y, pixels.data());
        char* const out = lines.beginAppendToLast(rows.roomForCells());
        lines.endAppendToLast(rows.writeCells(y, pixels.data(), out));
    }
}

template <class Lines>
void writeTableLines(const Picture& picture, ColorValue background,
                     const ConversionRequest& request, Lines& lines) {
    lines.add(tableOpening(picture, {}));
    addRows(picture, TableRows::forTable(picture.width(), picture.height(), background, request),
            lines);
    lines.add("</table>");
}

template <class Lines>
void writeStyleSheetLines(const Picture& picture, ColorValue background,
                          const ConversionRequest& request, int classNumber, Lines& lines) {
    std::string className = "z";
    className += integerText(classNumber);
    lines.add("<style type=\"text/css\">");
    lines.add("." + className + " tr {height:1;}");
    lines.add("." + className + " tr td {width:1;}");
    lines.add("</style>");
    lines.add(tableOpening(picture, " class=" + className));
    addRows(picture, TableRows::forStyleSheet(picture.width(), background, request), lines);
    lines.add("</table>");
}

template <class Lines> void writeFrameLines(const Picture& picture, Lines& lines) {
    lines.add(tableOpening(picture, "><tr><td"));
    // Closing on a line of its own, whatever the height, so the table is always complete.
    lines.add("</td></tr></table>");
}

// The compact table: one line for the table, one for the columns that need a <col>, if any, then
// one per table row (rows in which no cell begins or ends are folded into the one above). From
// the first line for which keepWriting() is false on, the lines are counted instead of written:
// what is returned, the bytes of the lines left unwritten, CR LF included.
template <class Lines, class KeepWriting>
std::int64_t writeCompactLinesWhile(const CompactLayout& layout, Lines& lines,
                                    KeepWriting keepWriting) {
    constexpr std::string_view rowStart = "<tr>";
    constexpr std::string_view tableEnd = "</table>";
    constexpr std::int64_t lineEnd = 2;
    CompactWriter writer(layout);
    lines.add(writer.tableOpening());
    if (const std::string columns = writer.columns(); !columns.empty()) {
        lines.add(columns);
    }
    std::int64_t unwritten = 0;
    bool writing = true;
    for (int y = 0; y < layout.height(); ++y) {
        if (!layout.startsRow(y)) {
            continue;
        }
        writing = writing && keepWriting();
        if (writing) {
            lines.add(rowStart);
            char* const out = lines.beginAppendToLast(writer.roomForRow());
            lines.endAppendToLast(writer.writeRow(y, out));
        } else {
            unwritten += static_cast<std::int64_t>(rowStart.size() + writer.countRow(y)) + lineEnd;
        }
    }
    if (writing && keepWriting()) {
        lines.add(tableEnd);
    } else {
        unwritten += static_cast<std::int64_t>(tableEnd.size()) + lineEnd;
    }
    return unwritten;
}

template <class Lines> void writeCompactLines(const CompactLayout& layout, Lines& lines) {
    writeCompactLinesWhile(layout, lines, [] { return true; });
}

// writeCompactLines() into a line writer while its bytes stay within cap, and past it only the
// count of the rest: the bytes of the whole table, whose text is cut short where it is over the
// cap. A table measured only to be found over a budget is not written much past the budget.
inline std::int64_t writeCompactLinesWithin(const CompactLayout& layout, LineWriter& lines,
                                            std::int64_t cap) {
    const std::int64_t unwritten =
        writeCompactLinesWhile(layout, lines, [&] { return lines.bytes() <= cap; });
    return lines.bytes() + unwritten;
}

} // namespace quadrino::detail
