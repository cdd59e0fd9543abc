// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/Conversions.h"
#include "tests/conversion/TestPictures.h"

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quadrino {
namespace {

using test::blue;
using test::joinedWithCrLf;
using test::linesOf;
using test::red;
using test::white;

// Checks the conversion that writes a style block followed by a table whose class ties the two
// together. The class number comes from a function in the request, so most tests pass this
// constant one to get text that can be compared exactly. The tests cover how runs of equal pixels
// become cells, full-height rows, the single draw of the number, the range of the default random
// source, and what stays in the buffer after a failed read.
int fixedClassNumber() {
    return 4711;
}

TEST(StyleSheetConversion, WorkedExample) {
    OutputBuffer buffer;
    convert(test::workedExamplePicture(),
            {.mode = Mode::StyleSheet,
             .background = Background::color(white),
             .classNumber = fixedClassNumber},
            buffer);
    // Each row is split into runs of one colour. Two red pixels become one cell with colspan=2,
    // and the single white pixel, being background, becomes a cell with neither colour nor
    // colspan.
    const std::vector<std::string> expected = {
        "<style type=\"text/css\">",
        ".z4711 tr {height:1;}",
        ".z4711 tr td {width:1;}",
        "</style>",
        "<table width=3 height=2 border=0 cellspacing=0 cellpadding=0 class=z4711>",
        "<tr><td bgcolor=\"#FF0000\" colspan=2></td><td></td></tr>",
        "<tr><td></td><td bgcolor=\"#0000FF\" colspan=2></td></tr>",
        "</table>",
    };
    EXPECT_EQ(linesOf(buffer), expected);
    // Characters without line ends; the eight CR LF pairs bring the saved text to 282 bytes.
    EXPECT_EQ(buffer.size(), 266);
    EXPECT_EQ(buffer.savedText(), joinedWithCrLf(expected));
}

TEST(StyleSheetConversion, VerticalGivesFullHeightRows) {
    OutputBuffer plain;
    convert(test::workedExamplePicture(),
            {.mode = Mode::StyleSheet,
             .background = Background::color(white),
             .percentRowHeights = true,
             .classNumber = fixedClassNumber},
            plain);
    // Index 5 is the first picture row, after four lines of style block and the table's opening
    // tag.
    EXPECT_EQ(plain.get(5),
              "<tr height=\"100%\"><td bgcolor=\"#FF0000\" colspan=2></td><td></td></tr>");
    EXPECT_EQ(plain.get(6),
              "<tr height=\"100%\"><td></td><td bgcolor=\"#0000FF\" colspan=2></td></tr>");
}

TEST(StyleSheetConversion, APictureOfTheBackgroundGivesOneBareCellPerRow) {
    OutputBuffer buffer;
    convert(MemoryPicture(7, 3, blue),
            {.mode = Mode::StyleSheet,
             .background = Background::color(blue),
             .classNumber = fixedClassNumber},
            buffer);
    // Three rows, plus four style lines and the opening and closing table tags.
    ASSERT_EQ(buffer.count(), 3 + 6);
    for (int row = 5; row < 8; ++row) {
        EXPECT_EQ(buffer.get(row), "<tr><td colspan=7></td></tr>");
    }
    EXPECT_EQ(buffer.savedText().find("bgcolor"), std::string_view::npos);

    // Reuses the filled buffer, whose contents convert replaces. A run one pixel wide gets no
    // colspan.
    convert(MemoryPicture(1, 2, blue),
            {.mode = Mode::StyleSheet,
             .background = Background::color(blue),
             .classNumber = fixedClassNumber},
            buffer);
    EXPECT_EQ(buffer.get(5), "<tr><td></td></tr>");
}

TEST(StyleSheetConversion, DrawsTheClassNumberOnceAndWritesItInAllThreePlaces) {
    int draws = 0;
    OutputBuffer buffer;
    convert(MemoryPicture(2, 2),
            {.mode = Mode::StyleSheet,
             .background = Background::color(white),
             .classNumber =
                 [&draws] {
                     ++draws;
                     // A second draw would return 99999, so a number drawn anew for any of the
                     // three places would show up in the text. Zero also checks that the lowest
                     // number is written as a plain 0.
                     return draws == 1 ? 0 : 99999;
                 }},
            buffer);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(buffer.get(1), ".z0 tr {height:1;}");
    EXPECT_EQ(buffer.get(2), ".z0 tr td {width:1;}");
    EXPECT_EQ(buffer.get(4),
              "<table width=2 height=2 border=0 cellspacing=0 cellpadding=0 class=z0>");
}

TEST(StyleSheetConversion, RandomClassNumbersStayInRangeAndVary) {
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int number = randomClassNumber();
        ASSERT_GE(number, 0);
        ASSERT_LE(number, 99999);
        seen.insert(number);
    }
    // A loose bound: 2000 even draws from 100000 numbers give about 1980 different ones, so chance
    // will not fail it, while a source stuck on a few values will.
    EXPECT_GT(seen.size(), 100u);

    // The default source writes the number without leading zeros, the same in all three places.
    OutputBuffer buffer;
    convert(MemoryPicture(1, 1), {.mode = Mode::StyleSheet, .background = Background::color(white)},
            buffer);
    const std::string line = buffer.get(1);
    const std::string prefix = ".z";
    const std::string suffix = " tr {height:1;}";
    // Guarantees at least one digit between prefix and suffix. Without it the unsigned subtraction
    // below could wrap around, and digits[0] would have nothing to read.
    ASSERT_GT(line.size(), prefix.size() + suffix.size()) << line;
    ASSERT_EQ(line.substr(0, prefix.size()), prefix) << line;
    ASSERT_EQ(line.substr(line.size() - suffix.size()), suffix) << line;
    const std::string digits =
        line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
    EXPECT_LE(digits.size(), 5u) << line;
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << line;
    EXPECT_TRUE(digits == "0" || digits[0] != '0') << "leading zero in " << line;
    // The number is random here, so it is read from the first rule and then expected in the other
    // two places.
    const std::string className = "z" + digits;
    EXPECT_EQ(buffer.get(2), "." + className + " tr td {width:1;}");
    EXPECT_EQ(buffer.get(4), "<table width=1 height=1 border=0 cellspacing=0 cellpadding=0 class=" +
                                 className + ">");
}

TEST(StyleSheetConversion, AFailedPixelReadKeepsTheStyleBlockAndOpeningLines) {
    OutputBuffer buffer;
    // The style block and the opening tag need only the size, so they are written before the first
    // pixel is read.
    EXPECT_THROW(convert(test::UnreadablePicture(4, 2),
                         {.mode = Mode::StyleSheet,
                          .background = Background::color(white),
                          .classNumber = fixedClassNumber},
                         buffer),
                 std::runtime_error);
    // Nothing is rolled back on failure: the buffer ends with the row that had just been started,
    // and there is no closing tag.
    EXPECT_EQ(linesOf(buffer),
              (std::vector<std::string>{
                  "<style type=\"text/css\">",
                  ".z4711 tr {height:1;}",
                  ".z4711 tr td {width:1;}",
                  "</style>",
                  "<table width=4 height=2 border=0 cellspacing=0 cellpadding=0 class=z4711>",
                  "<tr>",
              }));
}

} // namespace
} // namespace quadrino
