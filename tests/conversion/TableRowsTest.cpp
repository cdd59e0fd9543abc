// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/TableRows.h"

#include "conversion/Conversions.h"
#include "tests/conversion/TestPictures.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quadrino {
namespace {

using test::white;

// Rows written into a plain array of exactly roomForCells() bytes, as a streaming writer would
// write them, must match the buffer's lines; the sanitizer build catches any store past the room.
std::vector<std::string> rowsIntoArrays(const MemoryPicture& picture, const TableRows& rows) {
    std::vector<std::string> lines;
    // One row of pixels, overwritten for each y; the row writer sees no other row.
    std::vector<ColorValue> pixels(static_cast<std::size_t>(picture.width()));
    for (int y = 0; y < picture.height(); ++y) {
        picture.readRow(y, pixels.data());
        // A fresh array for each row, with no spare bytes, so text left from an earlier row cannot
        // hide a short write.
        std::vector<char> room(rows.roomForCells());
        char* const end = rows.writeCells(y, pixels.data(), room.data());
        EXPECT_LE(end, room.data() + room.size());
        // The opening is not part of the room: writeCells starts after it and its output runs
        // through the row's end tag. The returned pointer marks where the text ends, as the room
        // may be larger than needed.
        lines.push_back(std::string(rows.rowOpening()) + std::string(room.data(), end));
    }
    return lines;
}

// The longest rows there are: every pixel its own coloured cell, or runs of two coloured pixels.
MemoryPicture worstCasePicture(int width) {
    MemoryPicture picture(width, 3);
    for (int x = 0; x < width; ++x) {
        // Starting at 1 and rising by one, neighbours differ and none of the widths used here
        // reaches white, so each cell carries a colour.
        picture.setPixel(x, 0, static_cast<ColorValue>(x + 1));
        picture.setPixel(x, 1, static_cast<ColorValue>(x + 1));
        // Halving gives pairs: 1, 1, 2, 2, 3, 3 and so on. An odd width ends in a single pixel, so
        // width 7 ends in a lone 4.
        picture.setPixel(x, 2, static_cast<ColorValue>(x / 2 + 1));
    }
    return picture;
}

TEST(TableRowsTest, RowsFitTheirRoomAndMatchTheBuffer) {
    // 1 has no pair at all, the odd widths end in a single cell, and 1001 goes just past the
    // longest colspan.
    for (int width : {1, 2, 3, 7, 64, 1001}) {
        const MemoryPicture picture = worstCasePicture(width);
        for (bool horizontal : {false, true}) {
            const ConversionRequest request{.mode = Mode::Table,
                                            .background = Background::color(white),
                                            .percentRowHeights = true,
                                            .percentColumnWidths = horizontal};
            OutputBuffer buffer;
            convert(picture, request, buffer);
            const auto lines = rowsIntoArrays(
                picture, TableRows::forTable(width, picture.height(), white, request));
            for (int y = 0; y < picture.height(); ++y) {
                EXPECT_EQ(lines[static_cast<std::size_t>(y)], buffer.get(y + 1))
                    << "width " << width << " row " << y;
            }
        }
        const ConversionRequest request{.mode = Mode::StyleSheet,
                                        .background = Background::color(white),
                                        .percentRowHeights = true,
                                        .classNumber = [] { return 1; }};
        OutputBuffer styled;
        convert(picture, request, styled);
        // The picture height is not passed here, unlike for the plain table, so the row text
        // cannot depend on it even though percentRowHeights is set.
        const auto lines = rowsIntoArrays(picture, TableRows::forStyleSheet(width, white, request));
        for (int y = 0; y < picture.height(); ++y) {
            // Five lines come before the first row in this form.
            EXPECT_EQ(lines[static_cast<std::size_t>(y)], styled.get(y + 5)) << "width " << width;
        }
    }
}

} // namespace
} // namespace quadrino
