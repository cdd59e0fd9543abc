// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/Conversions.h"
#include "tests/conversion/TestPictures.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quadrino {
namespace {

using test::linesOf;

// Checks that the frame conversion gives two lines, the opening tags and the closing tags, in
// which the picture's width and height are all that varies. Results are read from an OutputBuffer,
// by line or as whole text with its CR LF ends. A picture that cannot be read, and two of equal
// size with different pixels, show that colours play no part.
TEST(FrameConversionTest, WritesTheOpeningAndTheClosingAsTwoLinesForEveryHeight) {
    const struct {
        int width;
        int height;
        const char* opening;
    } cases[] = {
        {3, 2, "<table width=3 height=2 border=0 cellspacing=0 cellpadding=0><tr><td>"},
        {1, 1, "<table width=1 height=1 border=0 cellspacing=0 cellpadding=0><tr><td>"},
        {24, 25, "<table width=24 height=25 border=0 cellspacing=0 cellpadding=0><tr><td>"},
        {3840, 2160, "<table width=3840 height=2160 border=0 cellspacing=0 cellpadding=0><tr><td>"},
    };
    for (const auto& c : cases) {
        OutputBuffer buffer;
        // A line put in beforehand shows that convert replaces the contents; appending would leave
        // three lines.
        buffer.add("left over");
        convert(MemoryPicture(c.width, c.height), {.mode = Mode::Frame}, buffer);
        EXPECT_EQ(linesOf(buffer), (std::vector<std::string>{c.opening, "</td></tr></table>"}));
        EXPECT_EQ(buffer.savedText(), std::string(c.opening) + "\r\n</td></tr></table>\r\n");
    }
}

TEST(FrameConversionTest, ReadsNoPixel) {
    OutputBuffer fromUnreadable;
    convert(test::UnreadablePicture(5, 4), {.mode = Mode::Frame}, fromUnreadable);
    OutputBuffer fromReadable;
    convert(test::workedExamplePicture(), {.mode = Mode::Frame}, fromReadable);
    // Has the worked example's 3 x 2 size but one flat colour.
    OutputBuffer sameSize;
    convert(MemoryPicture(3, 2, 0x123456), {.mode = Mode::Frame}, sameSize);
    EXPECT_EQ(fromUnreadable.get(0),
              "<table width=5 height=4 border=0 cellspacing=0 cellpadding=0><tr><td>");
    EXPECT_EQ(fromReadable.savedText(), sameSize.savedText());
}

} // namespace
} // namespace quadrino
