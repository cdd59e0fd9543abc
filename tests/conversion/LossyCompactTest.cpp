// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/ColorDifference.h"
#include "conversion/ColorReduction.h"
#include "conversion/Conversions.h"
#include "conversion/LineWriter.h"
#include "tests/conversion/CompactMarkupGrid.h"
#include "tests/conversion/TestPictures.h"
#include "tests/support/LossyComparison.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quadrino {
namespace {

using test::white;

// Checks the lossy option of the compact conversion, which reduces a picture's colours under a
// tolerance, a byte budget or both. Synthetic pictures go through an OutputBuffer or a LineWriter,
// and the markup is read back into pixels to compare with the ReducedPicture that convert returns.
// The tests cover the exact result at tolerance zero, the fixed place of the background, the
// budget search and its failure, how merged colours are chosen, and refused requests. A final loop
// feeds pseudo-random bytes to the fuzzer's own comparison.
constexpr ColorValue hole = noBackground;

// Packs red into the lowest byte, green into the next and blue above them, so rgb(250, 250, 247)
// is 0xF7FAFA. Each part must be 0 to 255, or it would spill into its neighbour.
ColorValue rgb(int red, int green, int blue) {
    return static_cast<ColorValue>(red) | static_cast<ColorValue>(green) << 8 |
           static_cast<ColorValue>(blue) << 16;
}

// A badge: a radial gradient from orange to deep red inside a circle, white around it, and a
// square hole in one corner when holes are asked for.
MemoryPicture badge(int size, bool holes) {
    MemoryPicture picture(size, size, white);
    // The centre falls between pixels for an even size: 40 gives 19.5. The size must be above 1,
    // since 1 would make the centre 0 and the distance below 0 / 0.
    const double centre = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double distance = std::hypot(x - centre, y - centre) / centre;
            // Distance is 0 at the centre and 1 at the rim, so the colour runs from (255, 160, 0)
            // to (165, 20, 40). A corner lies at about 1.41 and stays white.
            if (distance <= 1.0) {
                picture.setPixel(x, y,
                                 rgb(255 - static_cast<int>(90 * distance),
                                     160 - static_cast<int>(140 * distance),
                                     static_cast<int>(40 * distance)));
            } else if (holes && x < 4 && y < 4) {
                // At size 40 all sixteen of these pixels lie outside the circle, the nearest at
                // about 1.2, so the hole is a full 4 x 4 square.
                picture.setPixel(x, y, hole);
            }
        }
    }
    return picture;
}

// The standard fixes the sequence mt19937 gives for a seed, so the same arguments give the same
// picture on every platform. Swapping the two loops would change the picture, as values are drawn
// row by row.
MemoryPicture noise(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    MemoryPicture picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.setPixel(x, y, random() & 0xFFFFFFu);
        }
    }
    return picture;
}

// Returns the whole text and, when asked, hands over what convert returned about the reduction. A
// ConversionError passes through to the caller, and then the optional behind the pointer keeps its
// earlier value.
std::string converted(const Picture& picture, const ConversionRequest& request,
                      std::optional<ReducedPicture>* reduced = nullptr) {
    OutputBuffer buffer;
    auto result = convert(picture, request, buffer);
    if (reduced != nullptr) {
        *reduced = std::move(result);
    }
    // The saved text is a view into the buffer, which ends with this function, so it has to be
    // copied out.
    return std::string(buffer.savedText());
}

// The same conversion through a line writer, as the command line writes it.
std::string written(const Picture& picture, const ConversionRequest& request) {
    // Appends, because the writer may deliver the text in several pieces.
    struct StringSink final : ByteSink {
        std::string text;
        void write(const char* data, std::size_t size) override { text.append(data, size); }
    } sink;
    LineWriter writer(sink);
    convert(picture, request, writer);
    // The text is taken while the writer still exists, so the comparison also needs convert to
    // have passed every byte on to the sink before it returned.
    return sink.text;
}

// Without a second argument the optional stays empty and the request is for the exact table. That
// differs from passing LossyCompact{}, which asks for a lossy table with neither a tolerance nor a
// budget.
ConversionRequest compact(Background background, std::optional<LossyCompact> lossy = {}) {
    ConversionRequest request{.mode = Mode::Compact, .background = background};
    request.lossy = lossy;
    return request;
}

// What the markup shows at each picture pixel, the page's own colour as the background value.
std::vector<ColorValue> shownPixels(const std::string& markup, ColorValue background) {
    int width = 0;
    int height = 0;
    std::vector<ColorValue> pixels = test::pixelsOf(test::gridOf(markup), 1, width, height);
    // A cell without a colour of its own lets the page show through. Putting the background value
    // there makes the result directly comparable with ReducedPicture::pixels, which holds the
    // background at those places.
    std::replace(pixels.begin(), pixels.end(), test::pageShows, background);
    return pixels;
}

struct Subject {
    const char* name;
    MemoryPicture picture;
    Background background;
};

// Covers a background given as a colour, as none and as a pixel. In the 33-pixel badge, pixel (0,
// 0) is outside the circle, so the background found there is white.
std::vector<Subject> subjects() {
    return {
        {"badge on white", badge(40, false), Background::color(white)},
        {"badge with a hole, no background", badge(40, true), Background::none()},
        {"badge, background by pixel", badge(33, false), Background::pixel(0, 0)},
        {"noise", noise(23, 17, 3), Background::color(white)},
        {"worked example", test::workedExamplePicture(), Background::color(white)},
    };
}

TEST(LossyCompact, ToleranceZeroAndAnAmpleBudgetWriteTheExactTable) {
    for (const Subject& subject : subjects()) {
        SCOPED_TRACE(subject.name);
        ConversionRequest exact = compact(subject.background);
        exact.pageTitle = "a page";
        const std::string expected = converted(subject.picture, exact);
        // A budget of the exact table's own bytes is met by it, grain too, whose cells alone
        // come within a few per cent of it.
        const auto exactBytes = static_cast<std::int64_t>(expected.size());
        for (const LossyCompact& lossy :
             {LossyCompact{.tolerance = 0.0}, LossyCompact{.maxBytes = 1 << 20},
              LossyCompact{.maxBytes = 1 << 30}, LossyCompact{.maxBytes = exactBytes},
              LossyCompact{.tolerance = 0.0, .maxBytes = 1 << 30}}) {
            ConversionRequest request = exact;
            request.lossy = lossy;
            std::optional<ReducedPicture> reduced;
            EXPECT_EQ(converted(subject.picture, request, &reduced), expected);
            EXPECT_EQ(written(subject.picture, request), expected);
            ASSERT_TRUE(reduced);
            EXPECT_EQ(reduced->tolerance, 0.0);
            EXPECT_EQ(reduced->bytes, static_cast<std::int64_t>(expected.size()));
            EXPECT_EQ(reduced->error.mean, 0.0);
            EXPECT_EQ(reduced->error.percentile99, 0.0);
        }
    }
}

TEST(LossyCompact, TheTableShowsTheReducedPictureAndKeepsTheBackground) {
    for (const Subject& subject : subjects()) {
        // Resolved from the same background setting as the conversions below, so that a background
        // taken from a pixel is also known here as a colour.
        const ColorValue background = backgroundColor(compact(subject.background), subject.picture);
        for (const LossyCompact& lossy :
             {LossyCompact{.tolerance = 1.5}, LossyCompact{.tolerance = 8.0},
              LossyCompact{.tolerance = maxTolerance}, LossyCompact{.maxBytes = 3000}}) {
            // The budget case has no tolerance and appears in the trace as -1.
            SCOPED_TRACE(std::string(subject.name) + ", tolerance " +
                         std::to_string(lossy.tolerance.value_or(-1)));
            std::optional<ReducedPicture> reduced;
            std::string markup;
            try {
                markup = converted(subject.picture, compact(subject.background, lossy), &reduced);
            } catch (const ConversionError& error) {
                // Noise cannot fit a small budget; that case has a test of its own.
                ASSERT_EQ(error.problem().kind, RequestProblem::Kind::BudgetUnreachable);
                continue;
            }
            ASSERT_TRUE(reduced);
            EXPECT_EQ(shownPixels(markup, background), reduced->pixels);
            EXPECT_EQ(reduced->bytes, static_cast<std::int64_t>(markup.size()));
            // Checked in both directions: a background pixel must not gain a colour, and a painted
            // pixel must not become the background, where the page would show instead. Pixels are
            // stored row by row, hence y * width + x.
            for (int y = 0; y < subject.picture.height(); ++y) {
                for (int x = 0; x < subject.picture.width(); ++x) {
                    const ColorValue before = subject.picture.pixel(x, y);
                    const ColorValue after =
                        reduced->pixels[static_cast<std::size_t>(y * subject.picture.width() + x)];
                    ASSERT_EQ(before == background, after == background) << x << "," << y;
                }
            }
        }
    }
}

TEST(LossyCompact, ABudgetIsMetAndALargerOneCostsLessError) {
    const MemoryPicture picture = badge(60, false);
    // The budgets are shares of the exact table's size, so the test holds no byte counts that
    // would go stale if the markup changed.
    const std::int64_t exactBytes =
        static_cast<std::int64_t>(converted(picture, compact(Background::color(white))).size());
    // Infinity lets the first share pass the comparison with the previous mean. The shares must
    // stay in rising order, as each pass expects a smaller error than the one before.
    double lastMean = std::numeric_limits<double>::infinity();
    for (const double share : {0.15, 0.3, 0.6}) {
        const auto budget = static_cast<std::int64_t>(share * static_cast<double>(exactBytes));
        SCOPED_TRACE(budget);
        std::optional<ReducedPicture> reduced;
        const std::string markup = converted(
            picture, compact(Background::color(white), LossyCompact{.maxBytes = budget}), &reduced);
        ASSERT_TRUE(reduced);
        // A second run through the line writer must reach the same table, so the search may not
        // depend on where the output goes.
        EXPECT_EQ(
            written(picture, compact(Background::color(white), LossyCompact{.maxBytes = budget})),
            markup);
        EXPECT_LE(static_cast<std::int64_t>(markup.size()), budget);
        // The search stops close to the budget, not at the first tolerance that fits.
        EXPECT_GE(static_cast<double>(markup.size()), 0.8 * static_cast<double>(budget));
        EXPECT_GT(reduced->tolerance, 0.0);
        EXPECT_GT(reduced->error.mean, 0.0);
        // This holds for the badge, not for every set of errors: a single error of 1000 among 999
        // zeros has a mean of 1 and a 99th percentile of 0.
        EXPECT_GE(reduced->error.percentile99, reduced->error.mean);
        EXPECT_LT(reduced->error.mean, lastMean);
        lastMean = reduced->error.mean;
    }
}

TEST(LossyCompact, AnUnreachableBudgetWritesNothingAndNamesTheSmallestSize) {
    // Nine hundred random pixels leave no hope of a table within 100 bytes.
    const MemoryPicture picture = noise(30, 30, 5);
    OutputBuffer buffer;
    // This line must still be there after the failure, so convert has to find the budget
    // unreachable before it touches the buffer.
    buffer.add("the last table");
    try {
        convert(picture, compact(Background::color(white), LossyCompact{.maxBytes = 100}), buffer);
        FAIL() << "a 100-byte budget was met";
    } catch (const ConversionError& error) {
        EXPECT_EQ(error.problem().kind, RequestProblem::Kind::BudgetUnreachable);
        EXPECT_EQ(error.problem().maxBytes, 100);
        // The smallest size must exceed the budget, or the refusal would contradict itself. It is
        // not fixed here; the message below is built from the reported value.
        EXPECT_GT(error.problem().smallestBytes, 100);
        EXPECT_EQ(std::string(error.what()),
                  "Cannot fit the table into 100 bytes: the smallest it reaches is " +
                      std::to_string(error.problem().smallestBytes) + " bytes");
    }
    EXPECT_EQ(test::linesOf(buffer), std::vector<std::string>{"the last table"});

    // A tolerance given with the budget is the most the search may take.
    const MemoryPicture gradient = badge(40, false);
    // The same picture and budget are tried twice: a limit of 0.5 is too tight for 2000 bytes,
    // while a limit of 50 leaves enough room. Only the tolerance decides between failure and
    // success.
    EXPECT_THROW(converted(gradient, compact(Background::color(white),
                                             LossyCompact{.tolerance = 0.5, .maxBytes = 2000})),
                 ConversionError);
    EXPECT_NO_THROW(converted(gradient, compact(Background::color(white),
                                                LossyCompact{.tolerance = 50, .maxBytes = 2000})));
}

TEST(LossyCompact, RectanglesTakeTheirMajorityOrMeanInLabAndTheErrorCountsPaintedPixels) {
    // Black and near-white paper (lightness 98.3) share a rectangle at the largest tolerance; their
    // mean in CIELAB is the grey of lightness 49.1, 0x75 on every channel, where averaging sRGB
    // bytes would give 0x7D. The white beside them is the background and stays as it is.
    const ColorValue black = 0x000000;
    const ColorValue paper = rgb(250, 250, 250);
    const MemoryPicture picture = test::pictureOf({{paper, black, white, white, paper}});
    std::optional<ReducedPicture> reduced;
    converted(picture, compact(Background::color(white), LossyCompact{.tolerance = maxTolerance}),
              &reduced);
    ASSERT_TRUE(reduced);
    const ColorValue grey = 0x757575;
    // The last paper pixel is cut off from the first two by the background, so it has nothing to
    // merge with and keeps its colour.
    EXPECT_EQ(reduced->pixels, (std::vector<ColorValue>{grey, grey, white, white, paper}));
    const double toBlack = colorDifference(labOf(black), labOf(grey));
    const double toPaper = colorDifference(labOf(paper), labOf(grey));
    // Three painted pixels, one of them unchanged; the white ones do not count.
    EXPECT_NEAR(reduced->error.mean, (toBlack + toPaper) / 3.0, 1e-4);
    // With just three values the 99th percentile is the largest of them.
    EXPECT_NEAR(reduced->error.percentile99, std::max(toBlack, toPaper), 1e-4);

    // A colour that more than half the rectangle has is kept as it is: a flat area with an
    // anti-aliased pixel at its edge stays the area's colour, so its other cells still match it.
    const ColorValue ink = rgb(40, 60, 120);
    const ColorValue edge = rgb(52, 70, 126);
    // Ink has four of the six pixels, more than the three that make half, so the two edge pixels
    // take its colour and no mean is formed.
    converted(test::pictureOf({{ink, ink, edge}, {ink, ink, edge}}),
              compact(Background::color(white), LossyCompact{.tolerance = 6.0}), &reduced);
    EXPECT_EQ(reduced->pixels, std::vector<ColorValue>(6, ink));

    // Below the difference between two neighbours they stay apart.
    const ColorValue near = rgb(250, 250, 247);
    // Measures the distance in the uniform space and divides by its scale to get a tolerance.
    // Limits one percent below and above that value then test both sides of the threshold without
    // a fixed number.
    const double between =
        std::sqrt(squaredDistance(uniformOf(labOf(paper)), uniformOf(labOf(near)))) /
        uniformPerCiede2000;
    const MemoryPicture pair = test::pictureOf({{paper, near}});
    converted(pair, compact(Background::color(white), LossyCompact{.tolerance = between * 0.99}),
              &reduced);
    EXPECT_EQ(reduced->pixels, (std::vector<ColorValue>{paper, near}));
    converted(pair, compact(Background::color(white), LossyCompact{.tolerance = between * 1.01}),
              &reduced);
    // Neither colour has more than half of a pair, so the test asks only that the two pixels
    // agree, not which colour they get.
    EXPECT_EQ(reduced->pixels[0], reduced->pixels[1]);
}

// The error as its definition reads: each painted pixel's difference in turn, summed in pixel
// order, and the nearest-rank 99th percentile of them as floats.
ReductionError errorByPixel(const std::vector<ColorValue>& original,
                            const std::vector<ColorValue>& reduced, ColorValue background) {
    double total = 0.0;
    std::vector<float> values;
    for (std::size_t i = 0; i < original.size(); ++i) {
        if (original[i] != background) {
            const double difference = original[i] == reduced[i]
                                          ? 0.0
                                          : colorDifference(labOf(original[i]), labOf(reduced[i]));
            total += difference;
            values.push_back(static_cast<float>(difference));
        }
    }
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    const auto rank =
        static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(values.size()))) - 1;
    return {total / static_cast<double>(values.size()), values[rank]};
}

TEST(LossyCompact, TheErrorIsEachPaintedPixelsDifferenceInTurn) {
    enum class Kind { Grain, Bands, Strewn };
    struct Case {
        const char* name;
        int width;
        int height;
        Kind kind;
    };
    // A gradient under grain, whose pixels are nearly all pairs of their own, from a picture whose
    // colour block is on the heap to one that needs more room for the error's pairs than its pair
    // cache was given and is taken a stretch at a time; flat bands, whose pixels repeat a few
    // pairs; and one colour strewn over a gradient, which rectangles of many colours take in, so
    // that pairs of that colour meet in the pair cache.
    const Case cases[] = {
        {"small grain", 23, 17, Kind::Grain},   {"grain", 210, 138, Kind::Grain},
        {"bands", 300, 200, Kind::Bands},       {"strewn", 300, 200, Kind::Strewn},
        {"large grain", 520, 480, Kind::Grain},
    };
    for (const Case& c : cases) {
        std::mt19937 random(17);
        std::vector<ColorValue> pixels;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const int grain = static_cast<int>(random() % 41) - 20;
                const auto channel = [&](int value) { return std::clamp(value + grain, 0, 255); };
                ColorValue color =
                    rgb(channel(x * 255 / c.width), channel(y * 255 / c.height), channel(128));
                if (c.kind == Kind::Bands) {
                    color = x % 50 < 47 ? rgb(40 * (x / 50), 200, 90) : rgb(channel(120), 60, 60);
                } else if (c.kind == Kind::Strewn && random() % 4 == 0) {
                    color = rgb(140, 120, 128);
                }
                // Background rows and pixels among the painted ones.
                if (y % 9 == 4 || random() % 50 == 0) {
                    color = white;
                }
                pixels.push_back(color);
            }
        }
        const ColorReduction reduction(c.width, c.height, pixels, white);
        std::vector<ColorValue> reduced(pixels.size());
        for (const double tolerance : {0.0, 1.0, 6.0, 20.0, 60.0}) {
            reduction.reduce(tolerance, reduced.data());
            const ReductionError error = reduction.errorOf(reduced.data());
            const ReductionError expected = errorByPixel(pixels, reduced, white);
            EXPECT_EQ(error.mean, expected.mean) << c.name << " at " << tolerance;
            EXPECT_EQ(error.percentile99, expected.percentile99) << c.name << " at " << tolerance;
            if (tolerance >= 6.0) {
                EXPECT_GT(error.mean, 0.0) << c.name << " at " << tolerance;
            }
        }
    }
}

TEST(LossyCompact, AMeanOfTheBackgroundsColourIsMovedOffIt) {
    // Two near-whites whose mean is white: as white they would show the page instead.
    const MemoryPicture picture =
        test::pictureOf({{rgb(255, 255, 253), rgb(255, 255, 255), rgb(253, 255, 255)}});
    std::optional<ReducedPicture> reduced;
    // The background differs from all three pixels, so all three are painted and none of them may
    // come out in its colour.
    converted(picture,
              compact(Background::color(rgb(255, 255, 254)), LossyCompact{.tolerance = 5.0}),
              &reduced);
    ASSERT_TRUE(reduced);
    for (const ColorValue pixel : reduced->pixels) {
        EXPECT_NE(pixel, rgb(255, 255, 254));
    }
}

TEST(LossyCompact, RequestsOutsideTheirRangesAreRefused) {
    const MemoryPicture picture(2, 2);
    struct Case {
        LossyCompact lossy;
        RequestProblem::Kind kind;
        const char* message;
    };
    // Kind and message are checked separately. NaN needs its own case because every ordered
    // comparison with it is false: a test for below 0 or above 100 would let it through.
    const Case cases[] = {
        {{.tolerance = -0.5},
         RequestProblem::Kind::ToleranceOutOfRange,
         "Cannot take a tolerance of -0.5: it must be 0 to 100"},
        {{.tolerance = 100.5},
         RequestProblem::Kind::ToleranceOutOfRange,
         "Cannot take a tolerance of 100.5: it must be 0 to 100"},
        {{.tolerance = std::nan("")},
         RequestProblem::Kind::ToleranceOutOfRange,
         "Cannot take a tolerance of nan: it must be 0 to 100"},
        {{.maxBytes = 0},
         RequestProblem::Kind::BudgetOutOfRange,
         "Cannot fit a table into 0 bytes: the budget must be at least 1 byte"},
    };
    // The check reads no pixel, so a picture that cannot be read stands for a large one.
    const test::UnreadablePicture large(4097, 4096);
    // 4097 x 4096 is 16781312 pixels, one column of 4096 over the limit. The size is refused even
    // though the lossy request sets neither field.
    EXPECT_EQ(describe(*checkRequest(compact(Background::color(white), LossyCompact{}), large)),
              "Cannot reduce a picture of 4097 x 4096 pixels: a lossy table takes at most "
              "16777216 pixels");
    // The limit belongs to lossy tables alone: the exact request for the same picture has no
    // problem.
    EXPECT_FALSE(checkRequest(compact(Background::color(white)), large));
    for (const Case& c : cases) {
        // The picture is only 2 x 2, so the size limit cannot be what refuses these requests.
        const auto problem = checkRequest(compact(Background::color(white), c.lossy), picture);
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->kind, c.kind);
        EXPECT_EQ(describe(*problem), c.message);
    }
    // Other modes do not read the field.
    ConversionRequest table = compact(Background::color(white), LossyCompact{.tolerance = -1});
    // In compact mode the tolerance of -1 would be refused, as the first case above is for -0.5.
    table.mode = Mode::Table;
    EXPECT_FALSE(checkRequest(table, picture));
}

// The lossy fuzzer's check on a spread of inputs, so that every build runs it.
TEST(LossyCompact, SmallPicturesOfEveryKindKeepEveryPromise) {
    // The fixed seed makes a failure repeatable, and the reported index tells which input caused
    // it.
    std::mt19937 random(11);
    for (int i = 0; i < 1500; ++i) {
        // Lengths run from 5 to 204 bytes. The length is drawn before the contents, from the same
        // generator.
        std::vector<std::uint8_t> bytes(5 + random() % 200);
        for (std::uint8_t& byte : bytes) {
            byte = static_cast<std::uint8_t>(random());
        }
        // An empty string means that no difference was found; otherwise the text describes it. The
        // assertion stops at the first bad input.
        const std::string difference = fuzzing::lossyDifference(bytes);
        ASSERT_EQ(difference, "") << "input " << i;
    }
}

// Every input the lossy fuzzer once failed on (fuzz/regressions/lossy/) keeps every promise too.
TEST(LossyCompact, InputsTheFuzzerOnceFailedOnKeepEveryPromise) {
    const std::filesystem::path folder =
        std::filesystem::path(QUADRINO_FUZZ_REGRESSIONS_DIR) / "lossy";
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        EXPECT_EQ(fuzzing::lossyDifference(bytes), "") << entry.path();
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}

} // namespace
} // namespace quadrino
