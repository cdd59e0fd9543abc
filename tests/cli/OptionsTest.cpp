#include "cli/Options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace cli {
namespace {

TEST(ParseOptions, ColoursAreReadRedFirstIntoValuesThatKeepRedLowest) {
    struct Case {
        std::string text;
        quadrino::ColorValue value;
    };
    for (const Case& c : std::vector<Case>{{"FF0000", 0x0000FF},
                                           {"#0000ff", 0xFF0000},
                                           {"123456", 0x563412},
                                           {"#00Ff00", 0x00FF00}}) {
        const Options options = parseOptions({"--background", c.text, "p.bmp"});
        EXPECT_EQ(options.background, c.value) << c.text;
    }
    EXPECT_FALSE(parseOptions({"--background", "none", "p.bmp"}).background.has_value());
    for (const std::string bad : {"FFFFF", "#FFFFFFF", "GG0000", "#", "", "0x1234"}) {
        EXPECT_THROW(parseOptions({"--background", bad, "p.bmp"}), UsageError) << bad;
    }
}

TEST(ParseOptions, DefaultsAndEveryOption) {
    const Options defaults = parseOptions({"p.bmp"});
    EXPECT_EQ(defaults.mode, Mode::Table);
    EXPECT_EQ(defaults.background, quadrino::ColorValue{0xFFFFFF});
    EXPECT_EQ(defaults.output, "-");
    EXPECT_FALSE(defaults.vertical || defaults.horizontal || defaults.sizeOnly);
    EXPECT_EQ(defaults.verbosity, Verbosity::Normal);

    const Options all =
        parseOptions({"--mode=frame", "--vertical", "--horizontal", "-v", "--background-at", "3,40",
                      "--output-dir", "out", "--", "-weird.bmp", "b.png"});
    EXPECT_EQ(all.mode, Mode::Frame);
    EXPECT_TRUE(all.vertical && all.horizontal);
    EXPECT_EQ(all.verbosity, Verbosity::Verbose);
    ASSERT_TRUE(all.backgroundAt.has_value());
    EXPECT_EQ(all.backgroundAt->x, 3);
    EXPECT_EQ(all.backgroundAt->y, 40);
    EXPECT_EQ(all.outputDir, "out");
    EXPECT_EQ(all.pictures, (std::vector<std::string>{"-weird.bmp", "b.png"}));

    // --help wins over anything else on the line, even a line that could not run.
    EXPECT_TRUE(parseOptions({"--help"}).help);
    EXPECT_TRUE(parseOptions({"a", "b", "--version"}).version);
}

TEST(ParseOptions, PositionsAreTwoWholeNumbers) {
    for (const std::string bad : {"1", "1,", ",1", "-1,2", "1,2,3", "a,b", "1.5,2"}) {
        EXPECT_THROW(parseOptions({"--background-at", bad, "p.bmp"}), UsageError) << bad;
    }
}

TEST(OutputPathFor, ReplacesTheLastExtensionOfTheName) {
    EXPECT_EQ(outputPathFor("cat.png", "out"), "out/cat.html");
    EXPECT_EQ(outputPathFor("photos/2024/cat.large.bmp", "out/"), "out/cat.large.html");
    EXPECT_EQ(outputPathFor("README", "/tmp/x"), "/tmp/x/README.html");
    EXPECT_EQ(outputPathFor("dir.d/.hidden", "o"), "o/.hidden.html");
}

} // namespace
} // namespace cli
