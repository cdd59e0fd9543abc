// SPDX-License-Identifier: GPL-2.0-or-later

#include "cli/Options.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace cli {
namespace {

// Pins down how parseOptions turns a list of arguments, without the program's name, into an
// Options value or a UsageError, and how outputPathFor derives an output name. Accepted lines are
// checked field by field. Refused ones are checked by exception type or, for the lossy compact
// options, word for word through refusal, which turns the exception into text. The tests share no
// state and can run in any order. Limits are tested in pairs, with the last accepted value and its
// refused neighbour.
TEST(ParseOptions, ColoursAreReadRedFirstIntoValuesThatKeepRedLowest) {
    struct Case {
        std::string text;
        quadrino::ColorValue value;
    };
    // The leading # is optional and the case of the digits does not matter. "123456" shows the
    // byte swap best: red 0x12 ends in the lowest byte and blue 0x56 in the highest, giving
    // 0x563412. Pure green reads the same with or without the swap.
    for (const Case& c : std::vector<Case>{{"FF0000", 0x0000FF},
                                           {"#0000ff", 0xFF0000},
                                           {"123456", 0x563412},
                                           {"#00Ff00", 0x00FF00}}) {
        const Options options = parseOptions({"--background", c.text, "p.bmp"});
        EXPECT_EQ(options.request.background.kind(), quadrino::Background::Kind::Color) << c.text;
        EXPECT_EQ(options.request.background.value(), c.value) << c.text;
    }
    EXPECT_EQ(parseOptions({"--background", "none", "p.bmp"}).request.background.kind(),
              quadrino::Background::Kind::None);
    // Exactly six hex digits are wanted after the optional #, so five, seven, none at all, a
    // letter beyond F and a 0x prefix are all refused.
    for (const std::string bad : {"FFFFF", "#FFFFFFF", "GG0000", "#", "", "0x1234"}) {
        EXPECT_THROW(parseOptions({"--background", bad, "p.bmp"}), UsageError) << bad;
    }
}

TEST(ParseOptions, DefaultsAndEveryOption) {
    const Options defaults = parseOptions({"p.bmp"});
    EXPECT_EQ(defaults.request.mode, quadrino::Mode::Table);
    EXPECT_EQ(defaults.request.background.kind(), quadrino::Background::Kind::Color);
    EXPECT_EQ(defaults.request.background.value(), quadrino::ColorValue{0xFFFFFF});
    EXPECT_EQ(defaults.output, "-");
    // The three flags are joined, so a failure here says that one of them is set but not which.
    EXPECT_FALSE(defaults.request.percentRowHeights || defaults.request.percentColumnWidths ||
                 defaults.sizeOnly);
    EXPECT_EQ(defaults.verbosity, Verbosity::Normal);

    // The value of an option may follow an equals sign or stand as the next argument. "--" ends
    // the options, which is why "-weird.bmp" after it counts as a picture despite its dash.
    const Options all =
        parseOptions({"--mode=frame", "--vertical", "--horizontal", "-v", "--background-at", "3,40",
                      "--output-dir", "out", "--", "-weird.bmp", "b.png"});
    EXPECT_EQ(all.request.mode, quadrino::Mode::Frame);
    EXPECT_TRUE(all.request.percentRowHeights && all.request.percentColumnWidths);
    EXPECT_EQ(all.verbosity, Verbosity::Verbose);
    // ASSERT ends the test on a wrong kind, so x and y are read only from a Pixel background.
    ASSERT_EQ(all.request.background.kind(), quadrino::Background::Kind::Pixel);
    EXPECT_EQ(all.request.background.x(), 3);
    EXPECT_EQ(all.request.background.y(), 40);
    EXPECT_EQ(all.outputDir, "out");
    EXPECT_EQ(all.pictures, (std::vector<std::string>{"-weird.bmp", "b.png"}));

    // --help wins over anything else on the line, even a line that could not run.
    EXPECT_TRUE(parseOptions({"--help"}).help);
    EXPECT_TRUE(parseOptions({"a", "b", "--version"}).version);
}

TEST(ParseOptions, CompactModeTakesAScaleAndEveryModeAPage) {
    const Options compact =
        parseOptions({"--mode", "compact", "--scale", "100", "--page", "p.png"});
    EXPECT_EQ(compact.request.mode, quadrino::Mode::Compact);
    EXPECT_EQ(compact.request.scale, 100);
    EXPECT_TRUE(compact.page);
    // Leaving out both options gives scale 1 and no page, the values the refusals below are
    // measured against.
    EXPECT_EQ(parseOptions({"p.png"}).request.scale, 1);
    EXPECT_FALSE(parseOptions({"p.png"}).page);
    EXPECT_TRUE(parseOptions({"--mode=css", "--page", "p.png"}).page);
    // Scale 1 is every mode's own size, so it is no error anywhere.
    EXPECT_EQ(parseOptions({"--mode=frame", "--scale=1", "p.png"}).request.scale, 1);
    // 0 and 101 lie just outside the accepted range of 1 to 100. A fraction, an empty value and a
    // word are refused as well rather than rounded or taken as the default.
    for (const std::string bad : {"0", "101", "-2", "1.5", "", "x"}) {
        EXPECT_THROW(parseOptions({"--mode=compact", "--scale", bad, "p.png"}), UsageError) << bad;
    }
    // Scale 2 is the smallest scale that differs from a mode's own size, so it must already be
    // refused in each of these modes.
    for (const std::string mode : {"table", "style-sheet", "css", "frame"}) {
        EXPECT_THROW(parseOptions({"--mode", mode, "--scale", "2", "p.png"}), UsageError) << mode;
    }
}

TEST(ParseOptions, IconSizeIsOneTo256PixelsAndOptional) {
    // The size is an optional, so "not asked for" stays distinct from every number. The
    // comparisons below fail on an empty optional too, because it equals no integer.
    EXPECT_FALSE(parseOptions({"a.ico"}).iconSize.has_value());
    EXPECT_EQ(parseOptions({"--icon-size", "256", "a.ico"}).iconSize, 256);
    EXPECT_EQ(parseOptions({"--icon-size=1", "a.ico"}).iconSize, 1);
    // 0 and 257 are the neighbours of the accepted ends 1 and 256. "32x32" begins with a valid
    // number, so this also checks that text after the number is not ignored.
    for (const std::string bad : {"0", "257", "-16", "32x32", ""}) {
        EXPECT_THROW(parseOptions({"--icon-size", bad, "a.ico"}), UsageError) << bad;
    }
}

TEST(ParseOptions, PositionsAreTwoWholeNumbers) {
    // Both numbers must be there, with nothing before, between or after them but one comma. A
    // minus sign or a fraction in either place is refused, since positions count whole pixels from
    // 0.
    for (const std::string bad : {"1", "1,", ",1", "-1,2", "1,2,3", "a,b", "1.5,2"}) {
        EXPECT_THROW(parseOptions({"--background-at", bad, "p.bmp"}), UsageError) << bad;
    }
}

// The one line a refused command line shows, or "accepted".
std::string refusal(const std::vector<std::string>& arguments) {
    // Only UsageError is turned into text. Any other exception leaves this function and fails the
    // calling test, so it cannot pass for a refusal.
    try {
        parseOptions(arguments);
    } catch (const UsageError& error) {
        return error.what();
    }
    return "accepted";
}

TEST(ParseOptions, LossyCompactOptionsAreRefusedWithOneLineEach) {
    // Both texts stop after an opening quote. The loops below add the refused value and the
    // closing quote, so "0k" must be reported as ending in: not '0k'.
    const std::string bytesWanted =
        "--max-bytes wants a number of bytes from 1, with k for thousands (95k), not '";
    const std::string toleranceWanted =
        "--tolerance wants a CIEDE2000 difference from 0 to 100, such as 2.5, not '";
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Several lines break more than one rule or give options in an unusual order, which fixes the
    // message that wins. With --tolerance first and --max-bytes second in style-sheet mode, the
    // complaint is still about --max-bytes. The first case names no mode, so the default table
    // mode is what refuses it.
    std::vector<Case> cases = {
        {{"--max-bytes", "95k", "p.png"}, "--max-bytes applies to --mode compact only"},
        {{"--mode", "frame", "--tolerance", "2", "p.png"},
         "--tolerance applies to --mode compact only"},
        {{"--tolerance=1", "--max-bytes=5k", "--mode=style-sheet", "p.png"},
         "--max-bytes applies to --mode compact only"},
        {{"--mode=compact", "--preview", "seen.png", "p.png"},
         "--preview shows the table of --max-bytes or --tolerance; give one"},
        {{"--mode=compact", "--max-bytes=95k", "--preview", "seen.png", "--size", "a.png", "b.png"},
         "--preview takes one picture"},
        {{"--mode=compact", "--tolerance=3", "--preview", "seen.png", "--output-dir", "out",
          "a.png", "b.png"},
         "--preview takes one picture"},
        {{"--mode=compact", "--tolerance=3", "--preview=", "p.png"}, "--preview wants a file name"},
        // "-" stands for a standard stream everywhere else; a PNG among the markup on standard
        // output would spoil both, and a file called "-" is never what was meant.
        {{"--mode=compact", "--tolerance=3", "--preview", "-", "-o", "t.html", "p.png"},
         "--preview wants a file name, not standard output ('-')"},
    };
    // Upper-case K stays refused: GNU tools read it as 1024, and "k" here means 1000.
    for (const std::string bad : {"", "0", "0k", "-5", "12x", "1.5k", "k", "95K", "95kk", " 95",
                                  "+95", "99999999999999999999", "9223372036854775807k"}) {
        // The two longest values test overflow at different steps. The twenty nines do not fit 64
        // bits at all, while 9223372036854775807 does fit and overflows only when k multiplies it
        // by 1000.
        cases.push_back({{"--mode=compact", "--max-bytes", bad, "p.png"}, bytesWanted + bad + "'"});
    }
    // "nan", "inf" and "1e2" are forms that the C library's number parsing accepts, and 1e2 would
    // even be in range. Only plain decimals with a point are wanted, hence the refusal of "2,5"
    // too.
    for (const std::string bad : {"", "nan", "inf", "-1", "100.5", "1e2", "2,5", "x"}) {
        cases.push_back(
            {{"--mode=compact", "--tolerance", bad, "p.png"}, toleranceWanted + bad + "'"});
    }
    for (const Case& c : cases) {
        std::string line;
        // Quoting each argument keeps an empty one visible in the failure text, as ''.
        for (const std::string& argument : c.arguments) {
            line += " '" + argument + "'";
        }
        EXPECT_EQ(refusal(c.arguments), c.message) << line;
    }
}

TEST(ParseOptions, LossyCompactOptionsAreReadInEveryForm) {
    EXPECT_FALSE(parseOptions({"--mode=compact", "p.png"}).request.lossy.has_value());
    struct Case {
        std::vector<std::string> arguments;
        // A limit that was not given must stay empty instead of becoming 0. The difference matters
        // for --tolerance=0, which is a real request and must arrive as 0.0.
        std::optional<std::int64_t> maxBytes;
        std::optional<double> tolerance;
    };
    // k multiplies by 1000, so 95k is 95000 and 1k is 1000. Two cases put the limit before the
    // mode, so whether an option suits the mode cannot be decided until the whole line has been
    // read.
    for (const Case& c : std::vector<Case>{
             {{"--mode", "compact", "--max-bytes", "95k", "p.png"}, 95000, std::nullopt},
             {{"--mode=compact", "--max-bytes=120000", "p.png"}, 120000, std::nullopt},
             {{"--max-bytes", "1", "--mode", "compact", "p.png"}, 1, std::nullopt},
             {{"--mode=compact", "--tolerance", "2.5", "p.png"}, std::nullopt, 2.5},
             {{"--mode=compact", "--tolerance=0", "p.png"}, std::nullopt, 0.0},
             {{"--mode=compact", "--tolerance", "100", "p.png"}, std::nullopt, 100.0},
             {{"--tolerance", "4", "--mode=compact", "--max-bytes", "1k", "p.png"}, 1000, 4.0},
         }) {
        const Options options = parseOptions(c.arguments);
        // The lines below dereference lossy, so the test has to stop here when it is empty.
        ASSERT_TRUE(options.request.lossy.has_value()) << c.arguments[1];
        EXPECT_EQ(options.request.lossy->maxBytes, c.maxBytes) << c.arguments[1];
        EXPECT_EQ(options.request.lossy->tolerance, c.tolerance) << c.arguments[1];
        EXPECT_FALSE(options.preview.has_value());
    }
    const Options preview = parseOptions(
        {"--mode=compact", "--max-bytes=95k", "--preview", "seen.png", "-o", "t.html", "p.png"});
    EXPECT_EQ(preview.preview, "seen.png");
    EXPECT_EQ(preview.output, "t.html");
    // A file that happens to be called "-" is still reachable by its path.
    EXPECT_EQ(parseOptions({"--mode=compact", "--tolerance=1", "--preview=./-", "p.png"}).preview,
              "./-");
}

// Directories of the picture are dropped and only the last extension goes, so "cat.large.bmp"
// becomes "cat.large.html". A name without an extension just gains one, and the leading dot of
// ".hidden" does not start an extension. A slash at the end of the output directory is not
// doubled.
TEST(OutputPathFor, ReplacesTheLastExtensionOfTheName) {
    EXPECT_EQ(outputPathFor("cat.png", "out"), "out/cat.html");
    EXPECT_EQ(outputPathFor("photos/2024/cat.large.bmp", "out/"), "out/cat.large.html");
    EXPECT_EQ(outputPathFor("README", "/tmp/x"), "/tmp/x/README.html");
    EXPECT_EQ(outputPathFor("dir.d/.hidden", "o"), "o/.hidden.html");
}

} // namespace
} // namespace cli
