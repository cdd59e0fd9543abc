// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/ConversionRequest.h"

#include "conversion/Conversions.h"
#include "tests/conversion/TestPictures.h"

#include <gtest/gtest.h>

namespace quadrino {
namespace {

using test::blue;
using test::red;
using test::white;

// A picture whose stored colours differ from what its rows read, as a picture whose transparent
// holes read as the background does.
class HoledPicture final : public Picture {
public:
    HoledPicture()
        : Picture(2, 1) {}
    void readRow(int, ColorValue* out) const override {
        out[0] = noBackground;
        out[1] = blue;
    }
    ColorValue colorAt(int x, int) const override { return x == 0 ? red : blue; }
};

TEST(ConversionRequest, ModeNamesGoBothWays) {
    for (const Mode mode : {Mode::Table, Mode::StyleSheet, Mode::Frame, Mode::Compact}) {
        EXPECT_EQ(modeNamed(modeName(mode)), mode) << modeName(mode);
    }
    EXPECT_EQ(modeName(Mode::StyleSheet), "style-sheet");
    EXPECT_FALSE(modeNamed("Table"));
    EXPECT_FALSE(modeNamed(""));
}

// Each problem is found before a pixel is read, with the values a front end needs to word it.
TEST(ConversionRequest, CheckFindsEachProblemWithItsValues) {
    struct Case {
        const char* name;
        int width;
        ConversionRequest request;
        std::optional<RequestProblem::Kind> kind;
    };
    const Case cases[] = {
        {"plain table", 3, {}, std::nullopt},
        {"empty picture", 0, {}, RequestProblem::Kind::EmptyPicture},
        {"scale 0", 3, {.mode = Mode::Compact, .scale = 0}, RequestProblem::Kind::ScaleOutOfRange},
        {"scale past the most",
         3,
         {.mode = Mode::Compact, .scale = maxScale + 1},
         RequestProblem::Kind::ScaleOutOfRange},
        {"largest scale", 3, {.mode = Mode::Compact, .scale = maxScale}, std::nullopt},
        // The other modes know no scale, so it is not looked at.
        {"scale of a table", 3, {.scale = 0}, std::nullopt},
        {"last pixel", 3, {.background = Background::pixel(2, 1)}, std::nullopt},
        {"pixel right of the picture",
         3,
         {.background = Background::pixel(3, 0)},
         RequestProblem::Kind::PixelOutsidePicture},
        {"pixel below the picture",
         3,
         {.mode = Mode::Compact, .background = Background::pixel(0, 2)},
         RequestProblem::Kind::PixelOutsidePicture},
        // The frame reads no pixel, not even the background's.
        {"pixel outside a frame",
         3,
         {.mode = Mode::Frame, .background = Background::pixel(7, 7)},
         std::nullopt},
    };
    for (const Case& c : cases) {
        // Any pixel read would throw.
        const test::UnreadablePicture picture(c.width, 2);
        const std::optional<RequestProblem> problem = checkRequest(c.request, picture);
        ASSERT_EQ(problem.has_value(), c.kind.has_value()) << c.name;
        if (problem) {
            EXPECT_EQ(problem->kind, *c.kind) << c.name;
            EXPECT_EQ(problem->pictureWidth, c.width) << c.name;
            EXPECT_EQ(problem->pictureHeight, 2) << c.name;
        }
    }
}

TEST(ConversionRequest, ProblemsAreDescribedWithTheirValues) {
    RequestProblem pixel{RequestProblem::Kind::PixelOutsidePicture};
    pixel.pictureWidth = 3;
    pixel.pictureHeight = 2;
    pixel.x = 5;
    pixel.y = 1;
    EXPECT_EQ(describe(pixel), "The background pixel 5,1 lies outside the 3 x 2 picture");
    RequestProblem scale{RequestProblem::Kind::ScaleOutOfRange};
    scale.scale = 101;
    EXPECT_EQ(describe(scale), "Cannot scale by 101: the scale must be 1 to 100");
    RequestProblem empty{RequestProblem::Kind::EmptyPicture};
    empty.pictureHeight = 4;
    EXPECT_EQ(describe(empty),
              "Cannot convert a picture of 0 x 4 pixels: width and height must be at least 1");
    EXPECT_EQ(ConversionError(scale).problem().scale, 101);
}

// A background given as a pixel stands for the colour stored there, not the value its row reads
// (a hole reads as the background it is to become), and the conversion uses that colour.
TEST(ConversionRequest, APixelBackgroundIsTheColourStoredThere) {
    const HoledPicture picture;
    EXPECT_EQ(backgroundColor({.background = Background::pixel(0, 0)}, picture), red);
    EXPECT_EQ(backgroundColor({.background = Background::color(white)}, picture), white);
    EXPECT_EQ(backgroundColor({.background = Background::none()}, picture), noBackground);
    EXPECT_THROW(backgroundColor({.background = Background::pixel(2, 0)}, picture),
                 ConversionError);

    // By default a picture's stored colour is what its row reads.
    const MemoryPicture plain = test::pictureOf({{red, blue}});
    EXPECT_EQ(backgroundColor({.background = Background::pixel(1, 0)}, plain), blue);

    OutputBuffer byPixel;
    convert(plain, {.background = Background::pixel(1, 0)}, byPixel);
    OutputBuffer byColor;
    convert(plain, {.background = Background::color(blue)}, byColor);
    EXPECT_EQ(byPixel.savedText(), byColor.savedText());
}

// A whole page is the page's opening line, then the fragment, in every mode.
TEST(ConversionRequest, AWholePageOpensBeforeTheFragment) {
    const MemoryPicture picture = test::workedExamplePicture();
    for (const Mode mode : {Mode::Table, Mode::StyleSheet, Mode::Frame, Mode::Compact}) {
        ConversionRequest request{.mode = mode, .classNumber = [] { return 5; }};
        OutputBuffer fragment;
        convert(picture, request, fragment);
        request.pageTitle = "a <b>";
        OutputBuffer page;
        convert(picture, request, page);
        ASSERT_EQ(page.count(), fragment.count() + 1) << modeName(mode);
        EXPECT_EQ(page.get(0), "<!DOCTYPE html><meta charset=utf-8><title>a &lt;b&gt;</title>"
                               "<body style=margin:0>");
        EXPECT_EQ(page.savedText().substr(page.get(0).size() + 2), fragment.savedText());
    }
}

} // namespace
} // namespace quadrino
