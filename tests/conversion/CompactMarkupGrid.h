// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// Reads a compact table's markup back into the grid of colours a browser would paint, following
// HTML's rules rather than the writer's code: cells take the next free slots of their row, and a
// cell without bgcolor shows the table's colour or the page. It refuses whatever a webmail's
// sanitiser or a mail client is known to read differently from a browser: colours other than
// "#RRGGBB", col span, heights on the table or its rows, dir, rowspan=0, spans that browsers cut,
// rows without a cell or an end tag, rows whose height no cell of their own gives, columns whose
// width neither a <col> nor a cell of their own gives, columns that no cell occupies (WebKit drops
// their <col> and stretches the others over the table's width), and a table whose width is not
// theirs.

#include "conversion/ColorValue.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quadrino::test {

// What a slot shows when neither a cell nor the table paints it.
inline constexpr ColorValue pageShows = 0xFF000000;

struct MarkupGrid {
    int width = 0;  // columns
    int height = 0; // rows
    std::vector<int> columnWidths;
    std::vector<int> rowHeights;
    std::vector<ColorValue> slots; // row-major; pageShows where the page shows through
    ColorValue at(int x, int y) const { return slots[static_cast<std::size_t>(y) * width + x]; }
};

// "#RRGGBB" as a colour value, red in its lowest byte; anything else is refused.
inline ColorValue colorOf(const std::string& value) {
    if (value.size() != 7 || value[0] != '#' ||
        !std::all_of(value.begin() + 1, value.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) {
        throw std::runtime_error("colour not written as #RRGGBB: " + value);
    }
    const auto rgb = static_cast<ColorValue>(std::stoul(value.substr(1), nullptr, 16));
    return (rgb >> 16) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16);
}

struct Tag {
    std::string name;
    std::map<std::string, std::string> attributes;
};

// The tags of the markup in order; text between them must be line ends only.
inline std::vector<Tag> tagsOf(const std::string& markup) {
    std::vector<Tag> tags;
    std::size_t at = 0;
    while (at < markup.size()) {
        if (markup[at] == '\r' || markup[at] == '\n') {
            ++at;
            continue;
        }
        if (markup[at] != '<') {
            throw std::runtime_error("text outside a tag at " + std::to_string(at));
        }
        const std::size_t end = markup.find('>', at);
        if (end == std::string::npos) {
            throw std::runtime_error("unclosed tag at " + std::to_string(at));
        }
        const std::string inside = markup.substr(at + 1, end - at - 1);
        Tag tag;
        std::size_t pos = inside.find(' ');
        tag.name = inside.substr(0, pos);
        while (pos != std::string::npos) {
            const std::size_t next = inside.find(' ', pos + 1);
            const std::string attribute = inside.substr(pos + 1, next - pos - 1);
            const std::size_t equals = attribute.find('=');
            if (equals == std::string::npos || attribute.find('"') != std::string::npos) {
                throw std::runtime_error("attribute without an unquoted value: " + attribute);
            }
            tag.attributes[attribute.substr(0, equals)] = attribute.substr(equals + 1);
            pos = next;
        }
        tags.push_back(std::move(tag));
        at = end + 1;
    }
    return tags;
}

inline int numberOr(const Tag& tag, const std::string& name, int fallback) {
    const auto it = tag.attributes.find(name);
    return it == tag.attributes.end() ? fallback : std::stoi(it->second);
}

inline void onlyThese(const Tag& tag, std::initializer_list<const char*> allowed) {
    // Not a structured binding: clang 14, which builds the fuzzers, cannot capture one.
    for (const auto& attribute : tag.attributes) {
        const std::string& name = attribute.first;
        if (std::none_of(allowed.begin(), allowed.end(),
                         [&name](const char* a) { return name == a; })) {
            throw std::runtime_error("<" + tag.name + "> with " + name + "=" + attribute.second);
        }
    }
}

// Throws std::runtime_error for markup that is not mail-safe as above, or that a browser would
// lay out differently from a grid of pinned columns and rows: cells outside the columns or
// overlapping.
inline MarkupGrid gridOf(const std::string& markup) {
    const std::vector<Tag> tags = tagsOf(markup);
    if (tags.empty() || tags.front().name != "table" || tags.back().name != "/table") {
        throw std::runtime_error("not one table");
    }
    MarkupGrid grid;
    const Tag& table = tags.front();
    onlyThese(table, {"width", "border", "cellpadding", "cellspacing", "bgcolor"});
    for (const char* zero : {"border", "cellpadding", "cellspacing"}) {
        if (numberOr(table, zero, -1) != 0) {
            throw std::runtime_error(std::string("table without ") + zero + "=0");
        }
    }
    std::optional<ColorValue> tableColor;
    if (const auto it = table.attributes.find("bgcolor"); it != table.attributes.end()) {
        tableColor = colorOf(it->second);
    }
    struct Cell {
        int x, y, colspan, rowspan;
        std::optional<ColorValue> color;
        int width;
    };
    std::vector<Cell> cells;
    std::vector<std::vector<bool>> taken; // [row][column], grows as rows come
    int column = 0;
    bool rowOpen = false;
    int cellsInRow = 0;
    for (std::size_t i = 1; i + 1 < tags.size(); ++i) {
        const Tag& tag = tags[i];
        if (tag.name == "col") {
            onlyThese(tag, {"width"});
            if (!grid.rowHeights.empty()) {
                throw std::runtime_error("<col> after the first row");
            }
            grid.columnWidths.push_back(numberOr(tag, "width", -1));
        } else if (tag.name == "tr") {
            onlyThese(tag, {});
            if (rowOpen) {
                throw std::runtime_error("row " + std::to_string(grid.rowHeights.size()) +
                                         " not closed");
            }
            grid.rowHeights.push_back(-1);
            rowOpen = true;
            cellsInRow = 0;
            column = 0;
        } else if (tag.name == "/tr") {
            if (!rowOpen || cellsInRow == 0) {
                throw std::runtime_error("row " + std::to_string(grid.rowHeights.size()) +
                                         " begins no cell");
            }
            if (grid.rowHeights.back() < 0) {
                throw std::runtime_error("no cell of row " +
                                         std::to_string(grid.rowHeights.size() - 1) +
                                         " alone gives its height");
            }
            rowOpen = false;
        } else if (tag.name == "td") {
            onlyThese(tag, {"colspan", "rowspan", "width", "height", "bgcolor"});
            const int y = static_cast<int>(grid.rowHeights.size()) - 1;
            if (!rowOpen) {
                throw std::runtime_error("cell outside a row");
            }
            ++cellsInRow;
            Cell cell{0,
                      y,
                      numberOr(tag, "colspan", 1),
                      numberOr(tag, "rowspan", 1),
                      {},
                      numberOr(tag, "width", -1)};
            if (cell.width >= 0 && cell.colspan != 1) {
                throw std::runtime_error("a width on a cell of several columns");
            }
            if (cell.colspan < 1 || cell.colspan > 1000 || cell.rowspan < 1 ||
                cell.rowspan > 65534) {
                throw std::runtime_error("a span that browsers cut or read otherwise");
            }
            if (const int height = numberOr(tag, "height", -1); height >= 0) {
                int& rowHeight = grid.rowHeights.back();
                if (cell.rowspan != 1 || (rowHeight >= 0 && rowHeight != height)) {
                    throw std::runtime_error("a height that is not its row's alone");
                }
                rowHeight = height;
            }
            if (const auto it = tag.attributes.find("bgcolor"); it != tag.attributes.end()) {
                cell.color = colorOf(it->second);
            }
            if (taken.size() < static_cast<std::size_t>(y + cell.rowspan)) {
                taken.resize(static_cast<std::size_t>(y + cell.rowspan));
            }
            const auto isTaken = [&](int r, int c) {
                auto& row = taken[static_cast<std::size_t>(r)];
                return static_cast<std::size_t>(c) < row.size() && row[static_cast<std::size_t>(c)];
            };
            while (isTaken(y, column)) {
                ++column;
            }
            cell.x = column;
            for (int r = y; r < y + cell.rowspan; ++r) {
                for (int c = column; c < column + cell.colspan; ++c) {
                    auto& row = taken[static_cast<std::size_t>(r)];
                    if (row.size() <= static_cast<std::size_t>(c)) {
                        row.resize(static_cast<std::size_t>(c) + 1, false);
                    }
                    if (row[static_cast<std::size_t>(c)]) {
                        throw std::runtime_error("overlapping cells");
                    }
                    row[static_cast<std::size_t>(c)] = true;
                }
            }
            column += cell.colspan;
            cells.push_back(cell);
        } else {
            throw std::runtime_error("unexpected tag " + tag.name);
        }
    }
    if (rowOpen) {
        throw std::runtime_error("last row not closed");
    }
    // Columns past the last <col> take their widths from cells; the table's extent is the widest
    // row of slots.
    std::size_t columnCount = grid.columnWidths.size();
    for (const auto& row : taken) {
        columnCount = std::max(columnCount, row.size());
    }
    const std::size_t colElements = grid.columnWidths.size();
    grid.columnWidths.resize(columnCount, -1);
    for (const Cell& cell : cells) {
        if (cell.width < 0) {
            continue;
        }
        int& width = grid.columnWidths[static_cast<std::size_t>(cell.x)];
        if (static_cast<std::size_t>(cell.x) < colElements || (width >= 0 && width != cell.width)) {
            throw std::runtime_error("column " + std::to_string(cell.x) + " given two widths");
        }
        width = cell.width;
    }
    grid.width = static_cast<int>(grid.columnWidths.size());
    grid.height = static_cast<int>(grid.rowHeights.size());
    if (std::find(grid.columnWidths.begin(), grid.columnWidths.end(), -1) !=
        grid.columnWidths.end()) {
        throw std::runtime_error("a column without a width");
    }
    for (int c = 0; c < grid.width; ++c) {
        if (std::none_of(taken.begin(), taken.end(), [c](const std::vector<bool>& row) {
                return static_cast<std::size_t>(c) < row.size() && row[static_cast<std::size_t>(c)];
            })) {
            throw std::runtime_error("column " + std::to_string(c) + " holds no cell");
        }
    }
    long long sum = 0;
    for (const int width : grid.columnWidths) {
        sum += width;
    }
    if (numberOr(table, "width", -1) != sum) {
        throw std::runtime_error("table width " + std::to_string(numberOr(table, "width", -1)) +
                                 " for columns of " + std::to_string(sum));
    }
    grid.slots.assign(static_cast<std::size_t>(grid.width) * grid.height,
                      tableColor.value_or(pageShows));
    for (const Cell& cell : cells) {
        if (cell.x + cell.colspan > grid.width || cell.y + cell.rowspan > grid.height) {
            throw std::runtime_error("a cell reaches past the columns or rows");
        }
        if (!cell.color) {
            continue;
        }
        for (int r = cell.y; r < cell.y + cell.rowspan; ++r) {
            for (int c = cell.x; c < cell.x + cell.colspan; ++c) {
                grid.slots[static_cast<std::size_t>(r) * grid.width + c] = *cell.color;
            }
        }
    }
    return grid;
}

// The grid as picture pixels of scale x scale CSS pixels: what each pixel of the picture shows.
// Throws std::runtime_error when a column or row is not a whole number of pixels.
inline std::vector<ColorValue> pixelsOf(const MarkupGrid& grid, int scale, int& width,
                                        int& height) {
    const auto pixelsIn = [scale](int size) {
        if (size <= 0 || size % scale != 0) {
            throw std::runtime_error("a column or row of " + std::to_string(size) +
                                     " CSS pixels at scale " + std::to_string(scale));
        }
        return size / scale;
    };
    std::vector<int> columnOf;
    for (int c = 0; c < grid.width; ++c) {
        columnOf.insert(columnOf.end(), static_cast<std::size_t>(pixelsIn(grid.columnWidths[c])),
                        c);
    }
    std::vector<int> rowOf;
    for (int r = 0; r < grid.height; ++r) {
        rowOf.insert(rowOf.end(), static_cast<std::size_t>(pixelsIn(grid.rowHeights[r])), r);
    }
    width = static_cast<int>(columnOf.size());
    height = static_cast<int>(rowOf.size());
    std::vector<ColorValue> pixels;
    pixels.reserve(columnOf.size() * rowOf.size());
    for (const int r : rowOf) {
        for (const int c : columnOf) {
            pixels.push_back(grid.at(c, r));
        }
    }
    return pixels;
}

} // namespace quadrino::test
