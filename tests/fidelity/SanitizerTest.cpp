// SPDX-License-Identifier: GPL-2.0-or-later

// The sanitisers really run: each one's own mark on a tiny fragment, the order of many fragments
// in one call, and failures that reach the caller.

#include "tests/fidelity/Sanitizer.h"

#include "tests/fidelity/BrowserProcess.h"

#include <string>
#include <vector>

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fidelity {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string scripted = "<table border=0 cellpadding=0 cellspacing=0 bgcolor=#A1B2C3><tr><td>x"
                             "<script>alert(1)</script></td></tr></table>\r\n";
const std::string spannedColumns =
    "<table><col span=7 width=1><tr><td colspan=7 bgcolor=#0A0B0C></td></tr></table>\r\n";

struct SanitizerCase {
    SanitizerKind kind;
    // What only this sanitiser writes, proving that it and not another one ran.
    std::vector<std::string> ownMarks;
    // Whether <col span> survives: washtml's attribute list leaves it out.
    bool keepsColumnSpan;
};

[[maybe_unused]] void PrintTo(const SanitizerCase& value, std::ostream* out) {
    *out << sanitizerName(value.kind);
}

class SanitizerTest : public ::testing::TestWithParam<SanitizerCase> {};

TEST_P(SanitizerTest, RemovesScriptKeepsTableColoursAndKeepsOrder) {
    try {
        const std::vector<std::string> results =
            sanitize(GetParam().kind, {scripted, spannedColumns, scripted});
        ASSERT_EQ(results.size(), 3u);
        EXPECT_THAT(results[0], Not(HasSubstr("alert")));
        EXPECT_THAT(results[0], Not(HasSubstr("<script")));
        EXPECT_THAT(results[0], HasSubstr("bgcolor=\"#A1B2C3\""));
        EXPECT_THAT(results[0], HasSubstr("cellspacing=\"0\""));
        for (const std::string& mark : GetParam().ownMarks) {
            EXPECT_THAT(results[0], HasSubstr(mark));
        }
        EXPECT_EQ(results[2], results[0]);

        EXPECT_THAT(results[1], HasSubstr("bgcolor=\"#0A0B0C\""));
        EXPECT_THAT(results[1], HasSubstr("colspan=\"7\""));
        if (GetParam().keepsColumnSpan) {
            EXPECT_THAT(results[1], HasSubstr("span=\"7\" width=\"1\""));
        } else {
            EXPECT_THAT(results[1], HasSubstr("<col width=\"1\""));
        }
    } catch (const BrowserError& error) {
        FAIL() << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sanitizers, SanitizerTest,
    ::testing::Values(
        // Roundcube's mail view: the part container and washtml's note where the script was.
        SanitizerCase{SanitizerKind::Roundcube,
                      {"<div class=\"message-htmlpart\" id=\"message-htmlpart1\"><div "
                       "class=\"rcmBody\"",
                       "<!-- script not allowed -->"},
                      false},
        // DOMPurify hands back the parsed DOM, which has the implied table body.
        SanitizerCase{SanitizerKind::DOMPurify, {"<tbody><tr><td>x</td></tr></tbody>"}, true}),
    [](const ::testing::TestParamInfo<SanitizerCase>& info) {
        return info.param.kind == SanitizerKind::Roundcube ? "Roundcube" : "DOMPurify";
    });

TEST(SanitizerPassThrough, NoneLeavesFragmentsAsSaved) {
    const std::vector<std::string> fragments{scripted, spannedColumns};
    EXPECT_EQ(sanitize(SanitizerKind::None, fragments), fragments);
}

// The command line that other tests call: a file it cannot read fails the whole call with a
// message naming the file, for either sanitiser.
TEST(SanitizeCommand, UnreadableInputFailsWithItsName) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString missing = folder.filePath("missing.html");
    for (const char* kind : {"roundcube", "dompurify"}) {
        try {
            runBrowser(QUADRINO_SANITIZER, {kind, missing, folder.filePath("out.html")},
                       folder.path(), 60000);
            ADD_FAILURE() << kind << " accepted a missing input";
        } catch (const BrowserError& error) {
            EXPECT_THAT(error.what(), HasSubstr("exit code 1")) << kind;
            EXPECT_THAT(error.what(), HasSubstr("missing.html")) << kind;
        }
    }
}

TEST(SanitizeCommand, UnknownKindIsAUsageError) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    try {
        runBrowser(QUADRINO_SANITIZER, {"gmail", "a.html", "b.html"}, folder.path(), 60000);
        ADD_FAILURE() << "an unknown sanitiser was accepted";
    } catch (const BrowserError& error) {
        EXPECT_THAT(error.what(), HasSubstr("exit code 2"));
        EXPECT_THAT(error.what(), HasSubstr("unknown kind 'gmail'"));
    }
}

} // namespace
} // namespace fidelity
