// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/ColorText.h"
#include "conversion/Conversions.h"
#include "tests/conversion/TestPictures.h"

#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quadrino {
namespace {

using test::blue;
using test::joinedWithCrLf;
using test::linesOf;
using test::pictureOf;
using test::red;
using test::white;

// Converts small pictures to HTML table text and compares the result line by line with text
// written out by hand. The lines come out as a table opening, one line per pixel row and a closing
// line, so picture row y is read back at index y + 1. Further tests cover the thousand-column
// limit on a cell, pictures that fail while being read and pictures without pixels. The last test
// replaces hand-written text with a slow second implementation, which must produce the same output
// on random pictures.
TEST(TableConversionTest, WorkedExampleWithoutOptions) {
    OutputBuffer buffer;
    convert(test::workedExamplePicture(),
            {.mode = Mode::Table, .background = Background::color(white)}, buffer);
    const std::vector<std::string> expected = {
        "<table width=3 height=2 border=0 cellspacing=0 cellpadding=0>",
        "<tr height=\"1\"><td width=1 bgcolor=\"#FF0000\"></td><td width=1 "
        "bgcolor=\"#FF0000\"></td><td width=1></td></tr>",
        "<tr height=\"1\"><td></td><td bgcolor=\"#0000FF\" colspan=2></td></tr>",
        "</table>",
    };
    EXPECT_EQ(linesOf(buffer), expected);
    // size() counts the characters of the lines without their line ends, while the saved text adds
    // CR and LF to each: 242 + 4 * 2 = 250.
    EXPECT_EQ(buffer.size(), 242);
    EXPECT_EQ(buffer.savedText(), joinedWithCrLf(expected));
    EXPECT_EQ(buffer.savedText().size(), 250u);
}

TEST(TableConversionTest, WorkedExampleWithBothOptions) {
    OutputBuffer buffer;
    convert(test::workedExamplePicture(),
            {.mode = Mode::Table,
             .background = Background::color(white),
             .percentRowHeights = true,
             .percentColumnWidths = true},
            buffer);
    // A third of the width is written as 33.33300%, so the three shares add up to slightly less
    // than 100. The second row carries no width even with the option on, because column widths are
    // stated in the first row alone.
    const std::vector<std::string> expected = {
        "<table width=3 height=2 border=0 cellspacing=0 cellpadding=0>",
        "<tr height=\"50.00000%\"><td width=\"33.33300%\" bgcolor=\"#FF0000\"></td><td "
        "width=\"33.33300%\" bgcolor=\"#FF0000\"></td><td width=\"33.33300%\"></td></tr>",
        "<tr height=\"50.00000%\"><td></td><td bgcolor=\"#0000FF\" colspan=2></td></tr>",
        "</table>",
    };
    EXPECT_EQ(linesOf(buffer), expected);
    // The options add 46 characters to the plain 242. Two row heights grow from 1 to 50.00000%, 8
    // characters each, and three widths grow from a bare 1 to a quoted 33.33300%, 10 characters
    // each: 16 + 30 = 46.
    EXPECT_EQ(buffer.size(), 288);
    EXPECT_EQ(buffer.savedText(), joinedWithCrLf(expected));
}

// Each option is switched on alone and both rows are checked, so a mix-up between the two flags
// shows as a percentage in the wrong attribute.
TEST(TableConversionTest, EachOptionChangesOnlyItsOwnAttribute) {
    OutputBuffer vertical;
    convert(
        test::workedExamplePicture(),
        {.mode = Mode::Table, .background = Background::color(white), .percentRowHeights = true},
        vertical);
    EXPECT_EQ(vertical.get(1), "<tr height=\"50.00000%\"><td width=1 bgcolor=\"#FF0000\"></td><td "
                               "width=1 bgcolor=\"#FF0000\"></td><td width=1></td></tr>");
    // The height option reaches every row, unlike the width option, which leaves the second row as
    // it is without options.
    EXPECT_EQ(vertical.get(2),
              "<tr height=\"50.00000%\"><td></td><td bgcolor=\"#0000FF\" colspan=2></td></tr>");

    OutputBuffer horizontal;
    convert(
        test::workedExamplePicture(),
        {.mode = Mode::Table, .background = Background::color(white), .percentColumnWidths = true},
        horizontal);
    EXPECT_EQ(horizontal.get(1),
              "<tr height=\"1\"><td width=\"33.33300%\" bgcolor=\"#FF0000\"></td>"
              "<td width=\"33.33300%\" bgcolor=\"#FF0000\"></td><td "
              "width=\"33.33300%\"></td></tr>");
    EXPECT_EQ(horizontal.get(2),
              "<tr height=\"1\"><td></td><td bgcolor=\"#0000FF\" colspan=2></td></tr>");
}

// The smallest picture that can be converted. Its one pixel equals the background, so the cell has
// a width but no bgcolor, and the row is still written.
TEST(TableConversionTest, SinglePixelOfTheBackground) {
    OutputBuffer buffer;
    convert(MemoryPicture(1, 1, red), {.mode = Mode::Table, .background = Background::color(red)},
            buffer);
    EXPECT_EQ(linesOf(buffer), (std::vector<std::string>{
                                   "<table width=1 height=1 border=0 cellspacing=0 cellpadding=0>",
                                   "<tr height=\"1\"><td width=1></td></tr>",
                                   "</table>",
                               }));
}

// The first two rows hold the same four pixels but are written differently: four cells with widths
// in the first, one cell spanning four columns in the second. The first row has to keep one cell
// per pixel because it is what gives each column its width.
TEST(TableConversionTest, FirstRowNeverSpansAndLaterRowsMergeRuns) {
    // Colour values keep red in the lowest byte and HTML puts it first, so the bytes appear in
    // reverse: 0x123456 becomes #563412. 0x00FF00 reads the same both ways.
    const ColorValue a = 0x123456;
    const ColorValue b = 0x00FF00;
    OutputBuffer buffer;
    convert(pictureOf({{a, a, a, a}, {a, a, a, a}, {b, a, a, a}, {a, a, b, b}, {a, b, a, b}}),
            {.mode = Mode::Table, .background = Background::color(white)}, buffer);
    // Both prefixes stop before the closing bracket, so a cell can go on with either a colspan or
    // the bracket itself.
    const std::string ca = "<td bgcolor=\"#563412\"";
    const std::string cb = "<td bgcolor=\"#00FF00\"";
    const std::string firstCell = "<td width=1 bgcolor=\"#563412\"></td>";
    EXPECT_EQ(buffer.get(1),
              "<tr height=\"1\">" + firstCell + firstCell + firstCell + firstCell + "</tr>");
    // A run reaching the last column ends there; the next row starts again at column 0.
    EXPECT_EQ(buffer.get(2), "<tr height=\"1\">" + ca + " colspan=4></td></tr>");
    EXPECT_EQ(buffer.get(3), "<tr height=\"1\">" + cb + "></td>" + ca + " colspan=3></td></tr>");
    EXPECT_EQ(buffer.get(4),
              "<tr height=\"1\">" + ca + " colspan=2></td>" + cb + " colspan=2></td></tr>");
    // Alternating colours give runs of one pixel, which are written without a colspan attribute
    // instead of with colspan=1.
    EXPECT_EQ(buffer.get(5), "<tr height=\"1\">" + ca + "></td>" + cb + "></td>" + ca + "></td>" +
                                 cb + "></td></tr>");
    // Five picture rows plus the opening and the closing line.
    EXPECT_EQ(buffer.count(), 7);
    EXPECT_EQ(buffer.get(0), "<table width=4 height=5 border=0 cellspacing=0 cellpadding=0>");
}

// With one column a run cannot grow past one pixel, even where the same colour stands above it:
// equal pixels are merged along a row and not down a column.
TEST(TableConversionTest, SingleColumnRowsNeverSpan) {
    OutputBuffer buffer;
    convert(pictureOf({{red}, {red}, {white}}),
            {.mode = Mode::Table, .background = Background::color(white)}, buffer);
    EXPECT_EQ(buffer.get(2), "<tr height=\"1\"><td bgcolor=\"#FF0000\"></td></tr>");
    EXPECT_EQ(buffer.get(3), "<tr height=\"1\"><td></td></tr>");
}

TEST(TableConversionTest, BackgroundDecidesWhichCellsCarryAColour) {
    const MemoryPicture flat(5, 3, blue);
    OutputBuffer buffer;
    convert(flat, {.mode = Mode::Table, .background = Background::color(blue)}, buffer);
    // A picture made up of the background alone needs no colour anywhere, the first row included.
    EXPECT_EQ(buffer.savedText().find("bgcolor"), std::string_view::npos);
    // Background pixels merge into runs just like coloured ones; such a cell has a colspan and no
    // bgcolor.
    EXPECT_EQ(buffer.get(2), "<tr height=\"1\"><td colspan=5></td></tr>");

    // The background 0x010101 occurs nowhere in the picture, so the white pixels that were left
    // bare in the worked example now carry #FFFFFF. The same buffer is used again, which works
    // because a conversion starts by emptying it.
    convert(test::workedExamplePicture(),
            {.mode = Mode::Table, .background = Background::color(0x010101)}, buffer);
    EXPECT_EQ(buffer.get(1), "<tr height=\"1\"><td width=1 bgcolor=\"#FF0000\"></td><td width=1 "
                             "bgcolor=\"#FF0000\"></td><td width=1 bgcolor=\"#FFFFFF\"></td></tr>");
    EXPECT_EQ(buffer.get(2), "<tr height=\"1\"><td bgcolor=\"#FFFFFF\"></td><td "
                             "bgcolor=\"#0000FF\" colspan=2></td></tr>");
}

// The old line must not survive in front of the new output. A one-pixel picture gives three lines,
// so a count of 4 would mean that the text was appended.
TEST(TableConversionTest, EmptiesTheBufferFirst) {
    OutputBuffer buffer;
    buffer.add("left over");
    convert(MemoryPicture(1, 1), {.mode = Mode::Table, .background = Background::color(white)},
            buffer);
    EXPECT_EQ(buffer.count(), 3);
    EXPECT_EQ(buffer.get(0), "<table width=1 height=1 border=0 cellspacing=0 cellpadding=0>");
}

TEST(TableConversionTest, ARowOfAHundredThousandPixelsStaysOneLine) {
    constexpr int width = 100000;
    MemoryPicture picture(width, 2, blue);
    // One odd pixel at the far end of the first row shows that the last of the 100000 columns is
    // really reached and not taken from its neighbours.
    picture.setPixel(width - 1, 0, red);
    OutputBuffer buffer;
    convert(picture, {.mode = Mode::Table, .background = Background::color(blue)}, buffer);
    // Opening, two rows and closing. This is an ASSERT because the lines read below exist only if
    // the count is right.
    ASSERT_EQ(buffer.count(), 4);
    std::string firstRow = "<tr height=\"1\">";
    for (int x = 0; x < width - 1; ++x) {
        firstRow += "<td width=1></td>";
    }
    firstRow += "<td width=1 bgcolor=\"#FF0000\"></td></tr>";
    EXPECT_EQ(buffer.get(1), firstRow);
    // No browser counts a colspan past 1000, so the run takes a hundred cells.
    std::string secondRow = "<tr height=\"1\">";
    // 100000 / 1000 = 100 full cells with nothing left over, so no shorter cell follows them.
    for (int cell = 0; cell < width / 1000; ++cell) {
        secondRow += "<td colspan=1000></td>";
    }
    EXPECT_EQ(buffer.get(2), secondRow + "</tr>");
}

// A run longer than a colspan counts is cut into cells of 1000 columns and the rest, in both
// conversions that merge runs; a row of at most 1000 columns is written as one cell.
TEST(TableConversionTest, RunsLongerThanAColspanCountsTakeSeveralCells) {
    // Pairs the length of a red run with the cells expected for it, leaving out the row opening
    // and the white cell that ends the row.
    struct Case {
        int run;
        std::string cells;
    };
    const std::string full = "<td bgcolor=\"#FF0000\" colspan=1000></td>";
    // The lengths lie around the limit. 1000 still fits one cell; 1001 leaves a single pixel,
    // which becomes a cell without colspan; 2000 divides evenly and must not leave an empty
    // remainder; 2500 gives 1000 + 1000 + 500.
    const Case cases[] = {
        {999, "<td bgcolor=\"#FF0000\" colspan=999></td>"},
        {1000, full},
        {1001, full + "<td bgcolor=\"#FF0000\"></td>"},
        {2000, full + full},
        {2500, full + full + "<td bgcolor=\"#FF0000\" colspan=500></td>"},
    };
    for (const Case& c : cases) {
        // The run ends on a white pixel, which must stay a cell of its own after the cut.
        MemoryPicture picture(c.run + 1, 2, red);
        picture.setPixel(c.run, 0, white);
        picture.setPixel(c.run, 1, white);
        // The two conversions agree on the cells but not on the row opening, so the shared part
        // starts after the opening tag.
        const std::string row = c.cells + "<td></td></tr>";
        OutputBuffer table;
        convert(picture, {.mode = Mode::Table, .background = Background::color(white)}, table);
        EXPECT_EQ(table.get(2), "<tr height=\"1\">" + row) << c.run;
        OutputBuffer styled;
        convert(picture,
                {.mode = Mode::StyleSheet,
                 .background = Background::color(white),
                 .classNumber = [] { return 7; }},
                styled);
        EXPECT_EQ(styled.get(5), "<tr>" + row) << c.run;
        EXPECT_EQ(styled.get(6), "<tr>" + row) << c.run;
    }
}

// A picture whose pixels cannot be read stops the conversion at its first cell; the lines written
// until then stay.
TEST(TableConversionTest, AFailedPixelReadPropagatesAndKeepsTheLinesSoFar) {
    OutputBuffer buffer;
    try {
        // With no failing row given, reading fails from row 0 on, before any cell can be written.
        convert(test::UnreadablePicture(3, 2),
                {.mode = Mode::Table, .background = Background::color(white)}, buffer);
        // Reached only if nothing was thrown. Without it, a conversion that ignored the failure
        // would skip the handler and go on to the line check with a less helpful message.
        FAIL() << "the read failure was swallowed";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Bitmap image is not valid");
    }
    // The row opening is already in the buffer when the pixels are read, so the last line stays
    // open, with neither cells nor an end tag.
    EXPECT_EQ(linesOf(buffer), (std::vector<std::string>{
                                   "<table width=3 height=2 border=0 cellspacing=0 cellpadding=0>",
                                   "<tr height=\"1\">",
                               }));

    // This picture has four rows and fails at row 2, so two rows are completed first. The buffer
    // still holds the lines of the first attempt, which the new conversion has to clear away.
    EXPECT_THROW(convert(test::UnreadablePicture(3, 4, 2),
                         {.mode = Mode::Table,
                          .background = Background::color(white),
                          .percentRowHeights = true},
                         buffer),
                 std::runtime_error);
    // The table opening, two finished rows and the opened third row; the closing line is not
    // reached.
    ASSERT_EQ(buffer.count(), 4);
    EXPECT_EQ(buffer.get(2), "<tr height=\"25.00000%\"><td bgcolor=\"#FF0000\"></td><td></td><td "
                             "bgcolor=\"#FF0000\"></td></tr>");
    EXPECT_EQ(buffer.get(3), "<tr height=\"25.00000%\">");
}

// Every conversion refuses a picture without pixels before touching the buffer.
TEST(ConversionRefusalTest, RefusesAPictureWithoutPixels) {
    // Either side being zero, both being zero and a negative side are separate cases, so a check
    // of one side alone or a test for equality with zero would not pass. The message has to repeat
    // the numbers as given, the minus sign included.
    const struct {
        int width;
        int height;
        const char* message;
    } sizes[] = {
        {0, 1, "Cannot convert a picture of 0 x 1 pixels: width and height must be at least 1"},
        {1, 0, "Cannot convert a picture of 1 x 0 pixels: width and height must be at least 1"},
        {0, 0, "Cannot convert a picture of 0 x 0 pixels: width and height must be at least 1"},
        {-3, 2, "Cannot convert a picture of -3 x 2 pixels: width and height must be at least 1"},
    };
    // One entry per output mode, wrapped to a common signature so that each size can be run
    // through all of them.
    const std::function<void(const Picture&, OutputBuffer&)> conversions[] = {
        [](const Picture& p, OutputBuffer& b) {
            convert(p,
                    {.mode = Mode::Table,
                     .background = Background::color(white),
                     .percentRowHeights = true,
                     .percentColumnWidths = true},
                    b);
        },
        [](const Picture& p, OutputBuffer& b) {
            convert(p,
                    {.mode = Mode::StyleSheet,
                     .background = Background::color(white),
                     .classNumber = [] { return 1; }},
                    b);
        },
        [](const Picture& p, OutputBuffer& b) { convert(p, {.mode = Mode::Frame}, b); },
    };
    for (const auto& size : sizes) {
        // The loop variable hides the free function of the same name, so the call below goes to
        // the wrapped conversion with its request already filled in.
        for (const auto& convert : conversions) {
            OutputBuffer buffer;
            buffer.add("previous output");
            try {
                convert(MemoryPicture(size.width, size.height), buffer);
                // Records the failure without leaving the test, so the remaining sizes and modes
                // still run.
                ADD_FAILURE() << size.width << " x " << size.height << " was converted";
            } catch (const ConversionError& error) {
                EXPECT_STREQ(error.what(), size.message);
                // Binding to the base class checks that callers who catch std::invalid_argument
                // also receive this error, with the same message.
                const std::invalid_argument& general = error;
                EXPECT_STREQ(general.what(), size.message);
            }
            // The earlier line must still be there, which shows that the size is checked before
            // the buffer is emptied.
            EXPECT_EQ(linesOf(buffer), std::vector<std::string>{"previous output"});
        }
    }
}

// The straightforward reading of the table rules, built cell by cell through get and put, to hold
// the in-place row writer against on many pictures.
OutputBuffer tableThroughGetAndPut(const MemoryPicture& picture, ColorValue background,
                                   bool vertical, bool horizontal) {
    const int w = picture.width();
    const int h = picture.height();
    OutputBuffer buffer;
    buffer.add("<table width=" + integerText(w) + " height=" + integerText(h) +
               " border=0 cellspacing=0 cellpadding=0>");
    const std::string rowShare = percentText(100.0 / h, '.');
    const std::string columnShare = percentText(100.0 / w, '.');
    for (int y = 0; y < h; ++y) {
        buffer.add(vertical ? "<tr height=\"" + rowShare + "%\">" : "<tr height=\"1\">");
        // Runs do not continue from one row to the next, so the first free column starts at 0
        // again for each row.
        int nextColumn = 0;
        for (int x = 0; x < w; ++x) {
            // Skips the columns already covered by a colspan. The first row is exempt, since it
            // writes a cell for each pixel whatever run was measured there.
            if (y > 0 && x < nextColumn) {
                continue;
            }
            const ColorValue p = picture.pixel(x, y);
            int run = 1;
            // The column limit is tested before the pixel is read, so nothing beyond the row is
            // asked for. At 1000 the run stops and the next cell starts with the rest: 2500 equal
            // pixels are taken as 1000, 1000 and 500.
            while (x + run < w && run < 1000 && picture.pixel(x + run, y) == p) {
                ++run;
            }
            std::string span;
            // A run of one needs no colspan and leaves nextColumn alone, as it is then no larger
            // than x and skips nothing.
            if (run >= 2) {
                span = " colspan=" + integerText(run);
                nextColumn = x + run;
            }
            std::string cell;
            // A percentage stands in quotes and the pixel width is a bare 1, as in the
            // hand-written lines above.
            const std::string width = horizontal ? "\"" + columnShare + "%\"" : "1";
            if (y == 0) {
                cell = p == background
                           ? "<td width=" + width + "></td>"
                           : "<td width=" + width + " bgcolor=\"#" + ColorToHex(p) + "\"></td>";
            } else {
                cell = p == background ? "<td" + span + "></td>"
                                       : "<td bgcolor=\"#" + ColorToHex(p) + "\"" + span + "></td>";
            }
            // Replaces the whole last line by itself plus one cell. This copies the line again for
            // each cell, which is slow on wide rows but leaves no offsets to get wrong.
            buffer.put(buffer.count() - 1, buffer.get(buffer.count() - 1) + cell);
        }
        buffer.put(buffer.count() - 1, buffer.get(buffer.count() - 1) + "</tr>");
    }
    buffer.add("</table>");
    return buffer;
}

TEST(TableConversionTest, AgreesWithCellByCellConstructionOnRandomPictures) {
    // A fixed seed repeats the same engine sequence on each run, so a failing picture can be
    // produced again.
    std::mt19937 random(20261215);
    const ColorValue palette[] = {white, red, blue, 0x000000, 0x0A0B0C};
    for (int round = 0; round < 200; ++round) {
        // The first 150 rounds stay at 12 columns or fewer; the last 50 go up to 2600, wide enough
        // for a run to be cut twice.
        const int w = std::uniform_int_distribution<int>(1, round < 150 ? 12 : 2600)(random);
        const int h = std::uniform_int_distribution<int>(1, 8)(random);
        // Few colours and a bias to repeat the left neighbour make runs of every length.
        const int colours = std::uniform_int_distribution<int>(1, 5)(random);
        // One in four pictures is nearly all repeats, for runs past a thousand columns.
        const int repeatOdds = round % 4 == 0 ? 2000 : 3;
        MemoryPicture picture(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The first column has no left neighbour and draws a palette colour. Elsewhere
                // only a draw of 0 breaks the run: with odds of 3 a pixel repeats in 3 of 4 cases,
                // with 2000 in 2000 of 2001.
                const bool repeat =
                    x > 0 && std::uniform_int_distribution<int>(0, repeatOdds)(random) != 0;
                picture.setPixel(
                    x, y,
                    repeat ? picture.pixel(x - 1, y)
                           : palette[std::uniform_int_distribution<int>(0, colours - 1)(random)]);
            }
        }
        // Remainders by 2 and by 3 together go through all four option pairs every six rounds:
        // round 0 has both, 1 neither, 2 heights only and 3 widths only.
        const bool vertical = round % 2 == 0;
        const bool horizontal = round % 3 == 0;
        OutputBuffer buffer;
        convert(picture,
                {.mode = Mode::Table,
                 .background = Background::color(white),
                 .percentRowHeights = vertical,
                 .percentColumnWidths = horizontal},
                buffer);
        const OutputBuffer expected = tableThroughGetAndPut(picture, white, vertical, horizontal);
        // Stops at the first difference, and the message names the size and options of that
        // picture.
        ASSERT_EQ(buffer.savedText(), expected.savedText())
            << w << " x " << h << " vertical " << vertical << " horizontal " << horizontal;
        // The size is compared as well because it leaves out the line ends and so is not the
        // length of the saved text.
        ASSERT_EQ(buffer.size(), expected.size());
    }
}

} // namespace
} // namespace quadrino
