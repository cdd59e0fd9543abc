#pragma once

// Reads a compact table's markup back into the grid of colours a browser would paint, following
// HTML's rules rather than the writer's code: cells take the next free slots of their row,
// rowspan=0 reaches the last row, dir=rtl numbers the columns from the right, rows without a
// height share the table's, colours are read by the legacy colour rules, and a cell without
// bgcolor shows the table's colour or the page.

#include "conversion/ColorValue.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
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

// HTML's legacy colour rules for a value of hex digits (optionally "#"); the result keeps red in
// its lowest byte like ColorValue.
inline ColorValue legacyColor(std::string value) {
    const auto hexValue = [](const std::string& digits) {
        return static_cast<ColorValue>(std::stoul(digits, nullptr, 16));
    };
    if (value.size() == 4 && value[0] == '#') {
        const ColorValue red = hexValue(value.substr(1, 1)) * 17;
        const ColorValue green = hexValue(value.substr(2, 1)) * 17;
        const ColorValue blue = hexValue(value.substr(3, 1)) * 17;
        return red | green << 8 | blue << 16;
    }
    if (!value.empty() && value[0] == '#') {
        value.erase(0, 1);
    }
    for (char& c : value) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            c = '0';
        }
    }
    while (value.empty() || value.size() % 3 != 0) {
        value += '0';
    }
    std::size_t length = value.size() / 3;
    std::string parts[3] = {value.substr(0, length), value.substr(length, length),
                            value.substr(2 * length, length)};
    if (length > 8) {
        for (std::string& part : parts) {
            part.erase(0, length - 8);
        }
        length = 8;
    }
    while (length > 2 && parts[0][0] == '0' && parts[1][0] == '0' && parts[2][0] == '0') {
        for (std::string& part : parts) {
            part.erase(0, 1);
        }
        --length;
    }
    if (length > 2) {
        for (std::string& part : parts) {
            part.resize(2);
        }
    }
    return hexValue(parts[0]) | hexValue(parts[1]) << 8 | hexValue(parts[2]) << 16;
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

// Throws std::runtime_error for markup that a browser would lay out differently from a grid of
// pinned columns and rows: cells outside the columns, overlapping, or spans browsers cut.
inline MarkupGrid gridOf(const std::string& markup) {
    const std::vector<Tag> tags = tagsOf(markup);
    if (tags.empty() || tags.front().name != "table" || tags.back().name != "/table") {
        throw std::runtime_error("not one table");
    }
    MarkupGrid grid;
    const Tag& table = tags.front();
    std::optional<ColorValue> tableColor;
    if (const auto it = table.attributes.find("bgcolor"); it != table.attributes.end()) {
        tableColor = legacyColor(it->second);
    }
    bool rightToLeft = false;
    if (const auto it = table.attributes.find("dir"); it != table.attributes.end()) {
        if (it->second != "rtl") {
            throw std::runtime_error("dir=" + it->second);
        }
        rightToLeft = true;
    }
    int rowCount = 0;
    for (const Tag& tag : tags) {
        rowCount += tag.name == "tr" ? 1 : 0;
    }
    struct Cell {
        int x, y, colspan, rowspan;
        std::optional<ColorValue> color;
    };
    std::vector<Cell> cells;
    std::vector<std::vector<bool>> taken; // [row][column], grows as rows come
    int column = 0;
    for (std::size_t i = 1; i + 1 < tags.size(); ++i) {
        const Tag& tag = tags[i];
        if (tag.name == "col") {
            const int span = numberOr(tag, "span", 1);
            if (span < 1 || span > 1000) {
                throw std::runtime_error("col span " + std::to_string(span));
            }
            grid.columnWidths.insert(grid.columnWidths.end(), span, numberOr(tag, "width", -1));
        } else if (tag.name == "tr") {
            grid.rowHeights.push_back(numberOr(tag, "height", -1));
            column = 0;
        } else if (tag.name == "td") {
            const int y = static_cast<int>(grid.rowHeights.size()) - 1;
            if (y < 0) {
                throw std::runtime_error("cell before the first row");
            }
            Cell cell{0, y, numberOr(tag, "colspan", 1), numberOr(tag, "rowspan", 1), {}};
            if (cell.rowspan == 0) {
                cell.rowspan = rowCount - y;
            }
            if (cell.colspan < 1 || cell.colspan > 1000 || cell.rowspan < 1 ||
                cell.rowspan > 65534) {
                throw std::runtime_error("a span that browsers cut");
            }
            if (const auto it = tag.attributes.find("bgcolor"); it != tag.attributes.end()) {
                cell.color = legacyColor(it->second);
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
    grid.width = static_cast<int>(grid.columnWidths.size());
    grid.height = static_cast<int>(grid.rowHeights.size());
    // Rows without a height share the table's equally; browsers agree on that only when no row
    // has a height of its own, and only a share of whole pixels is exact.
    const int tableHeight = numberOr(table, "height", -1);
    if (tableHeight >= 0 && grid.height > 0) {
        if (std::count(grid.rowHeights.begin(), grid.rowHeights.end(), -1) != grid.height ||
            tableHeight % grid.height != 0) {
            throw std::runtime_error("rows that do not share the table's height evenly");
        }
        grid.rowHeights.assign(static_cast<std::size_t>(grid.height), tableHeight / grid.height);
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
    if (rightToLeft) {
        std::reverse(grid.columnWidths.begin(), grid.columnWidths.end());
        for (int y = 0; y < grid.height; ++y) {
            const auto row = grid.slots.begin() + static_cast<std::ptrdiff_t>(y) * grid.width;
            std::reverse(row, row + grid.width);
        }
    }
    return grid;
}

} // namespace quadrino::test
