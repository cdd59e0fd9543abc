// SPDX-License-Identifier: GPL-2.0-or-later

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
        EXPECT_EQ(options.request.background.kind(), quadrino::Background::Kind::Color) << c.text;
        EXPECT_EQ(options.request.background.value(), c.value) << c.text;
    }
    EXPECT_EQ(parseOptions({"--background", "none", "p.bmp"}).request.background.kind(),
              quadrino::Background::Kind::None);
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
    EXPECT_FALSE(defaults.request.percentRowHeights || defaults.request.percentColumnWidths ||
                 defaults.sizeOnly);
    EXPECT_EQ(defaults.verbosity, Verbosity::Normal);

    const Options all =
        parseOptions({"--mode=frame", "--vertical", "--horizontal", "-v", "--background-at", "3,40",
                      "--output-dir", "out", "--", "-weird.bmp", "b.png"});
    EXPECT_EQ(all.request.mode, quadrino::Mode::Frame);
    EXPECT_TRUE(all.request.percentRowHeights && all.request.percentColumnWidths);
    EXPECT_EQ(all.verbosity, Verbosity::Verbose);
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
    EXPECT_EQ(parseOptions({"p.png"}).request.scale, 1);
    EXPECT_FALSE(parseOptions({"p.png"}).page);
    EXPECT_TRUE(parseOptions({"--mode=css", "--page", "p.png"}).page);
    // Scale 1 is every mode's own size, so it is no error anywhere.
    EXPECT_EQ(parseOptions({"--mode=frame", "--scale=1", "p.png"}).request.scale, 1);
    for (const std::string bad : {"0", "101", "-2", "1.5", "", "x"}) {
        EXPECT_THROW(parseOptions({"--mode=compact", "--scale", bad, "p.png"}), UsageError) << bad;
    }
    for (const std::string mode : {"table", "style-sheet", "css", "frame"}) {
        EXPECT_THROW(parseOptions({"--mode", mode, "--scale", "2", "p.png"}), UsageError) << mode;
    }
}

TEST(ParseOptions, IconSizeIsOneTo256PixelsAndOptional) {
    EXPECT_FALSE(parseOptions({"a.ico"}).iconSize.has_value());
    EXPECT_EQ(parseOptions({"--icon-size", "256", "a.ico"}).iconSize, 256);
    EXPECT_EQ(parseOptions({"--icon-size=1", "a.ico"}).iconSize, 1);
    for (const std::string bad : {"0", "257", "-16", "32x32", ""}) {
        EXPECT_THROW(parseOptions({"--icon-size", bad, "a.ico"}), UsageError) << bad;
    }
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
