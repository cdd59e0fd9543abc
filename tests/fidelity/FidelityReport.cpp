// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/fidelity/FidelityReport.h"

#include <algorithm>
#include <array>

namespace fidelity {

// Formats measured rows as a pipe-delimited table in two passes: the first finds the widest cell
// in each column, header included, and the second pads every cell to that width. With no rows, the
// header and its rule still come out. Separately, one list for the whole process gathers rows for
// such a table.
std::string reportTable(const std::vector<ReportRow>& rows) {
    using Line = std::array<std::string, 7>;
    std::vector<Line> lines{{"picture", "conversion", "browser", "mode", "sanitizer",
                             "differing pixels", "compared pixels"}};
    for (const ReportRow& row : rows) {
        lines.push_back({row.picture, row.conversion, row.browser, row.mode, row.sanitizer,
                         std::to_string(row.differing), std::to_string(row.compared)});
    }
    std::array<std::size_t, 7> widths{};
    for (const Line& line : lines) {
        for (std::size_t column = 0; column < line.size(); ++column) {
            widths[column] = std::max(widths[column], line[column].size());
        }
    }
    std::string text;
    for (const Line& line : lines) {
        text += "|";
        for (std::size_t column = 0; column < line.size(); ++column) {
            // Counts are right-aligned so that their magnitudes line up.
            const std::string padding(widths[column] - line[column].size(), ' ');
            text += ' ';
            // Columns 5 and 6 are the counts. Under the 16-character heading "differing pixels",
            // 42 gets 14 spaces in front.
            text += column >= 5 ? padding + line[column] : line[column] + padding;
            text += " |";
        }
        text += "\n";
        // Comparing addresses picks out the header itself, whatever text the rows hold; the loop
        // must therefore iterate by reference.
        if (&line == &lines.front()) {
            text += "|";
            for (const std::size_t width : widths) {
                // The extra 2 covers the space on either side of a cell.
                text += std::string(width + 2, '-') + "|";
            }
            text += "\n";
        }
    }
    return text;
}

// Created on the first call and returned by reference, so callers append to the same list.
std::vector<ReportRow>& sessionReport() {
    static std::vector<ReportRow> rows;
    return rows;
}

} // namespace fidelity
