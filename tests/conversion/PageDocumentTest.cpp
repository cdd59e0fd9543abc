// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/PageDocument.h"

#include <string>

#include <gtest/gtest.h>

namespace quadrino {
namespace {

// Checks the start of a page document and the escaping of its title. Angle brackets and the
// ampersand become entities, quotes stay, and valid UTF-8 passes unchanged.
TEST(PageDocument, OpensAMinimalDocumentWithTheEscapedTitle) {
    EXPECT_EQ(pageOpening("<b>&.png"),
              "<!DOCTYPE html><meta charset=utf-8><title>&lt;b&gt;&amp;.png</title>"
              "<body style=margin:0>");
}

TEST(PageDocument, TitleTextKeepsUtf8AndReplacesWhatIsNotUtf8) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    // The UTF-8 form of U+FFFD. In the cases below each byte that is not part of a valid sequence
    // gets one of its own: the cut sequence of two bytes gives two, the four bytes past U+10FFFF
    // give four. Valid text between bad bytes is kept.
    const std::string replacement = "\xEF\xBF\xBD";
    for (const Case& c : std::vector<Case>{
             {"", ""},
             {"\xD0\xBB\xD0\xBE\xD0\xB3\xD0\xBE.png", "\xD0\xBB\xD0\xBE\xD0\xB3\xD0\xBE.png"},
             {"\xF0\x9F\x98\x80 a&b", "\xF0\x9F\x98\x80 a&amp;b"},
             {"\"quotes\" stay", "\"quotes\" stay"},
             {"latin1 \xE9t\xE9.png", "latin1 " + replacement + "t" + replacement + ".png"},
             {"cut \xE2\x82", "cut " + replacement + replacement},
             {"overlong \xC0\xAF", "overlong " + replacement + replacement},
             {"surrogate \xED\xA0\x80", "surrogate " + replacement + replacement + replacement},
             {"past U+10FFFF \xF4\x90\x80\x80",
              "past U+10FFFF " + replacement + replacement + replacement + replacement},
         }) {
        EXPECT_EQ(escapedText(c.text), c.escaped) << c.text;
    }
}

} // namespace
} // namespace quadrino
