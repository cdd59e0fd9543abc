// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/OutputBuffer.h"

#include "tests/conversion/TestPictures.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace quadrino {
namespace {

using test::joinedWithCrLf;
using test::linesOf;

// Checks the line store that conversions write into: lines are added, extended, replaced and read
// by index, and savedText gives them as one text with CR LF after each. Most tests compare the
// buffer with plain strings or a vector of lines built alongside it. They pin down that size
// leaves out the line ends and savedText includes them, that bad indices throw, and that contents
// survive growth, shrinking, copying and moving. This helper checks that line count, size and text
// agree on being empty.
void expectEmpty(const OutputBuffer& buffer) {
    EXPECT_EQ(buffer.count(), 0);
    EXPECT_EQ(buffer.size(), 0);
    EXPECT_TRUE(buffer.savedText().empty());
}

TEST(OutputBufferTest, StartsEmptyAndClearEmptiesIt) {
    OutputBuffer buffer;
    expectEmpty(buffer);
    buffer.add("first");
    buffer.add("second");
    buffer.clear();
    expectEmpty(buffer);
    buffer.add("again");
    EXPECT_EQ(linesOf(buffer), std::vector<std::string>{"again"});
}

TEST(OutputBufferTest, AppendingToTheLastLineExtendsItWithoutANewLine) {
    OutputBuffer buffer;
    buffer.add("abc");
    buffer.appendToLast("de");
    EXPECT_EQ(buffer.count(), 1);
    EXPECT_EQ(buffer.get(0), "abcde");
    EXPECT_EQ(buffer.size(), 5);
    // The added text goes in front of the line end already stored, not after it.
    EXPECT_EQ(buffer.savedText(), "abcde\r\n");
}

TEST(OutputBufferTest, SavedTextEndsEveryLineWithCrLfAndSizeLeavesThemOut) {
    OutputBuffer buffer;
    const std::vector<std::string> lines = {"<table>", "", "<tr></tr>", "</table>"};
    for (const auto& line : lines) {
        buffer.add(line);
    }
    EXPECT_EQ(buffer.savedText(), joinedWithCrLf(lines));
    // The four lines hold 24 characters. The empty one adds nothing here but still counts as a
    // line, so the saved text is 24 + 2 * 4 = 32 bytes.
    EXPECT_EQ(buffer.size(), 7 + 0 + 9 + 8);
    EXPECT_EQ(static_cast<std::int64_t>(buffer.savedText().size()),
              buffer.size() + 2 * buffer.count());
}

TEST(OutputBufferTest, PutReplacesAnyLineAndKeepsTheOthers) {
    OutputBuffer buffer;
    for (const char* line : {"zero", "one", "two", "three"}) {
        buffer.add(line);
    }
    // Grows a middle line from 3 to 24 characters, which shifts the lines after it. The later
    // calls then succeed only if the starts of those lines were moved along.
    buffer.put(1, "a much longer first line");
    buffer.put(2, "");
    buffer.put(0, "0");
    buffer.put(3, "3");
    const std::vector<std::string> expected = {"0", "a much longer first line", "", "3"};
    EXPECT_EQ(linesOf(buffer), expected);
    EXPECT_EQ(buffer.savedText(), joinedWithCrLf(expected));
    EXPECT_EQ(buffer.size(), 1 + 24 + 0 + 1);
}

TEST(OutputBufferTest, AcceptsTextThatViewsItsOwnStorage) {
    OutputBuffer buffer;
    buffer.add("abc");
    buffer.add("defgh");
    // Views into the buffer's own bytes, which growing or shifting would move under the text.
    buffer.put(0, buffer.savedText().substr(5, 5));
    // The saved text was "abc", CR LF, "defgh", CR LF, so five bytes from offset 5 are the second
    // line.
    EXPECT_EQ(buffer.get(0), "defgh");
    buffer.appendToLast(buffer.savedText().substr(0, 5));
    EXPECT_EQ(linesOf(buffer), (std::vector<std::string>{"defgh", "defghdefgh"}));
}

TEST(OutputBufferTest, RefusesIndicesOutsideTheLines) {
    OutputBuffer buffer;
    // Appending needs a line to append to; an empty buffer throws and does not start one.
    EXPECT_THROW(buffer.appendToLast("x"), std::out_of_range);
    EXPECT_THROW(buffer.get(0), std::out_of_range);
    buffer.add("only");
    EXPECT_THROW(buffer.get(-1), std::out_of_range);
    EXPECT_THROW(buffer.get(1), std::out_of_range);
    // An index equal to the count is already outside: put replaces lines and cannot add one.
    EXPECT_THROW(buffer.put(1, "x"), std::out_of_range);
    EXPECT_EQ(linesOf(buffer), std::vector<std::string>{"only"});
}

// A row of a very wide picture: the line is never cut, and appending in place gives exactly what
// the get / concatenate / put of the line list gives.
TEST(OutputBufferTest, KeepsARowOfAHundredThousandCellsWhole) {
    constexpr int cells = 100000;
    const std::string cell = "<td></td>";
    OutputBuffer buffer;
    buffer.add("<table>");
    buffer.add("<tr>");
    for (int i = 0; i < cells; ++i) {
        buffer.appendToLast(cell);
    }
    buffer.appendToLast("</tr>");

    std::string row = "<tr>";
    for (int i = 0; i < cells; ++i) {
        row += cell;
    }
    row += "</tr>";
    ASSERT_EQ(buffer.count(), 2);
    EXPECT_EQ(buffer.get(1), row);
    // The opening table tag has 7 characters and the row 4 + 900000 + 5, which makes 900016
    // without line ends.
    EXPECT_EQ(buffer.size(), 7 + 4 + 9 * cells + 5);
    EXPECT_EQ(buffer.savedText(), "<table>\r\n" + row + "\r\n");

    // Only 1000 cells here, because each step copies the whole row so far: about 4.5 MB in total,
    // where 100000 cells would copy some 45 GB.
    OutputBuffer throughPut;
    throughPut.add("<table>");
    throughPut.add("<tr>");
    for (int i = 0; i < 1000; ++i) {
        throughPut.put(1, throughPut.get(1) + cell);
    }
    OutputBuffer inPlace;
    inPlace.add("<table>");
    inPlace.add("<tr>");
    for (int i = 0; i < 1000; ++i) {
        inPlace.appendToLast(cell);
    }
    EXPECT_EQ(inPlace.savedText(), throughPut.savedText());
}

TEST(OutputBufferTest, CopiesAndMovesCarryTheLines) {
    OutputBuffer original;
    original.add("one");
    original.add("two");
    OutputBuffer copy = original;
    // Changing the copy must leave the original alone, so the two may not share storage.
    copy.appendToLast("!");
    EXPECT_EQ(original.get(1), "two");
    EXPECT_EQ(copy.get(1), "two!");

    OutputBuffer moved = std::move(copy);
    EXPECT_EQ(moved.savedText(), "one\r\ntwo!\r\n");
    // Assigns to the object that was just moved from, which must be usable again afterwards.
    copy = moved;
    EXPECT_EQ(linesOf(copy), linesOf(moved));
    copy = OutputBuffer();
    expectEmpty(copy);
}

// Tens of megabytes take the storage from the heap to a mapping of its own and through several
// moves of that mapping; no byte may be lost on the way, nor when the buffer is reused.
TEST(OutputBufferTest, KeepsEveryByteWhileGrowingToTensOfMegabytes) {
    OutputBuffer buffer;
    std::string expected;
    std::string line;
    // Runs until the expected text reaches 40 MiB. Line lengths vary with i % 997, so growth does
    // not always fall at the same place in a line.
    for (int i = 0; expected.size() < (40u << 20); ++i) {
        line = "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 997), 'x');
        // The first pass has i = 0 and adds a line, which the appends need.
        if (i % 3 == 0) {
            buffer.add(line);
            expected += line + "\r\n";
        } else {
            buffer.appendToLast(line);
            // Inserting two characters before the end keeps the final CR LF last, as appendToLast
            // does.
            expected.insert(expected.size() - 2, line);
        }
    }
    ASSERT_EQ(buffer.savedText(), expected);

    buffer.put(1, "short");
    // Repeats the put on the plain string: the second line starts after the first CR LF and runs
    // up to the next one.
    const std::size_t secondLine = expected.find("\r\n") + 2;
    expected.replace(secondLine, expected.find("\r\n", secondLine) - secondLine, "short");
    ASSERT_EQ(buffer.savedText(), expected);

    buffer.shrinkToFit();
    EXPECT_GE(buffer.capacity(), expected.size());
    // Large storage may keep some slack, here less than 4 MiB. The small buffer in the next test
    // must fit exactly.
    EXPECT_LT(buffer.capacity(), expected.size() + (4u << 20));
    // Taken before the clear, so the last check shows that the copy does not depend on the
    // original's storage.
    const OutputBuffer copy = buffer;
    EXPECT_EQ(copy.savedText(), expected);

    buffer.clear();
    expectEmpty(buffer);
    buffer.add("small again");
    buffer.shrinkToFit();
    EXPECT_EQ(buffer.savedText(), "small again\r\n");
    // Clearing may leave the large storage in place, but shrinking afterwards must give it up.
    EXPECT_LT(buffer.capacity(), std::size_t{4} << 20);
    EXPECT_EQ(copy.savedText(), expected);
}

TEST(OutputBufferTest, ShrinkToFitKeepsTheContents) {
    OutputBuffer buffer;
    buffer.add("abc");
    buffer.shrinkToFit();
    // With no spare byte left, the next append is forced to grow the storage.
    EXPECT_EQ(buffer.capacity(), buffer.savedText().size());
    buffer.appendToLast("def");
    buffer.add("g");
    EXPECT_EQ(buffer.savedText(), "abcdef\r\ng\r\n");
}

} // namespace
} // namespace quadrino
