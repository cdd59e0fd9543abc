// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/CompactLayout.h"
#include "conversion/CompactRows.h"
#include "conversion/ConversionLines.h"
#include "conversion/Conversions.h"
#include "conversion/LineWriter.h"
#include "tests/conversion/CompactMarkupGrid.h"
#include "tests/conversion/TestPictures.h"
#include "tests/support/CellStrategies.h"

#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quadrino {
namespace {

using test::blue;
using test::joinedWithCrLf;
using test::pictureOf;
using test::red;
using test::white;

constexpr ColorValue green = 0x00FF00;
// The value quadrino-convert gives transparent pixels: no real pixel has a top byte.
constexpr ColorValue hole = 0x01000000;

// The compact table laid out with any way of choosing rectangles: the writer must read every
// layout right, not only the ones the table's own chooser makes.
std::string compactOf(const Picture& picture, ColorValue background, int scale = 1,
                      CellChooser choose = fewestBytesCell) {
    OutputBuffer buffer;
    detail::writeCompactLines(layOutCompactTable(CompactRows(picture, background), scale, choose),
                              buffer);
    return std::string(buffer.savedText());
}

// ---- worked examples, byte for byte ------------------------------------------------------------

struct WorkedExample {
    const char* name;
    MemoryPicture picture;
    ColorValue background;
    int scale;
    std::vector<std::string> lines;
};

[[maybe_unused]] void PrintTo(const WorkedExample& example, std::ostream* out) {
    *out << example.name;
}

class CompactWorkedExamples : public ::testing::TestWithParam<WorkedExample> {};

TEST_P(CompactWorkedExamples, WriteExactlyTheseBytes) {
    const WorkedExample& example = GetParam();
    OutputBuffer buffer;
    convert(example.picture,
            {.mode = Mode::Compact,
             .background = Background::color(example.background),
             .scale = example.scale},
            buffer);
    EXPECT_EQ(std::string(buffer.savedText()), joinedWithCrLf(example.lines));
}

std::vector<WorkedExample> workedExamples() {
    const ColorValue w = white;
    const ColorValue r = red;
    const ColorValue b = blue;
    const auto table = [](int width) {
        return "<table width=" + std::to_string(width) + " border=0 cellpadding=0 cellspacing=0";
    };
    std::vector<WorkedExample> examples;
    // One cell spans both ways, so the first two rows fold into one row of height 2 and the first
    // two columns into one column of width 2; the white last row is left out but for an empty
    // cell that carries its height. Every row ends in white, so an empty cell in the first row
    // occupies the last column, and gives its width.
    examples.push_back(
        {"TwoByTwoBlock",
         pictureOf({{r, r, w}, {r, r, w}, {w, w, w}}),
         white,
         1,
         {table(3) + ">", "<tr><td width=2 height=2 bgcolor=#FF0000><td width=1></tr>",
          "<tr><td height=1></tr>", "</table>"}});
    // The bar down the left spans both table rows, so the first row's height goes on an empty
    // cell in its left-out tail; the foot takes the columns beside the bar in the last row. Each
    // column has a cell of its own, which gives its width.
    examples.push_back(
        {"LShape",
         pictureOf({{b, w, w}, {b, w, w}, {b, b, b}}),
         white,
         1,
         {table(3) + ">", "<tr><td width=1 rowspan=2 bgcolor=#0000FF><td height=2></tr>",
          "<tr><td width=2 height=1 bgcolor=#0000FF></tr>", "</table>"}});
    // No background pixel, so the table carries the commonest colour (red and blue tie: the first
    // seen wins) and red cells need no bgcolor; every row begins one to carry its height.
    examples.push_back({"EveryRowFromAbove",
                        pictureOf({{r, b}, {r, b}, {r, b}}),
                        white,
                        1,
                        {table(2) + " bgcolor=#FF0000>",
                         "<tr><td width=1 height=1><td width=1 rowspan=3 bgcolor=#0000FF></tr>",
                         "<tr><td height=1></tr>", "<tr><td height=1></tr>", "</table>"}});
    // Transparent holes show the page: a cell without bgcolor where something follows, nothing
    // where only holes follow.
    examples.push_back(
        {"TransparentHoles",
         pictureOf({{hole, r, hole}, {green, hole, hole}}),
         hole,
         1,
         {table(3) + ">", "<tr><td width=1 height=1><td width=1 bgcolor=#FF0000><td width=1></tr>",
          "<tr><td height=1 bgcolor=#00FF00></tr>", "</table>"}});
    // Every pixel a 4 x 4 block: columns and rows of 4, spans unchanged. The middle column has no
    // cell of its own, so it and the one before get a <col>.
    examples.push_back({"ScaleFour",
                        pictureOf({{r, r, w}, {b, w, w}}),
                        white,
                        4,
                        {table(12) + ">", "<col width=4><col width=4>",
                         "<tr><td colspan=2 height=4 bgcolor=#FF0000><td width=4></tr>",
                         "<tr><td height=4 bgcolor=#0000FF></tr>", "</table>"}});
    // A one-colour picture: the table's colour shows everything, and one empty cell holds the
    // table's one row open at the picture's height.
    examples.push_back(
        {"Flat",
         MemoryPicture(2, 2, 0x336699),
         white,
         1,
         {table(2) + " bgcolor=#996633>", "<col width=2>", "<tr><td height=2></tr>", "</table>"}});
    return examples;
}

INSTANTIATE_TEST_SUITE_P(Pictures, CompactWorkedExamples, ::testing::ValuesIn(workedExamples()),
                         [](const auto& info) { return std::string(info.param.name); });

// Browsers cut colspan at 1000: a longer run is split. The first row has a column line at every
// pixel, so the spans of the second count table columns one for one, and its cells give every
// column its width.
TEST(CompactTable, SpansNeverPassAThousandColumns) {
    MemoryPicture picture(1201, 2, red);
    for (int x = 0; x < picture.width(); ++x) {
        picture.setPixel(x, 0, x % 2 == 0 ? blue : green);
    }
    picture.setPixel(0, 0, white);
    OutputBuffer buffer;
    convert(picture, {.mode = Mode::Compact, .background = Background::color(white)}, buffer);
    ASSERT_EQ(buffer.count(), 4) << buffer.savedText().substr(0, 300);
    EXPECT_EQ(
        buffer.get(2),
        "<tr><td colspan=1000 height=1 bgcolor=#FF0000><td colspan=201 bgcolor=#FF0000></tr>");
}

// Colours are always written in full, whatever shorter text the legacy colour rules would read
// alike: mail clients and sanitisers that turn bgcolor into CSS do not follow those rules.
TEST(CompactTable, ColoursAreAlwaysSixHexDigits) {
    struct Case {
        ColorValue html; // 0xRRGGBB as written in HTML
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{0x000000, "#000000"},
                                           {0x0A0B0C, "#0A0B0C"},
                                           {0x1234A0, "#1234A0"},
                                           {0x11AAFF, "#11AAFF"},
                                           {0xFFFFFF, "#FFFFFF"}}) {
        const ColorValue value =
            ((c.html >> 16) & 0xFFu) | (c.html & 0xFF00u) | ((c.html & 0xFFu) << 16);
        // No pixel has the background, so the table carries the one colour.
        const std::string markup = compactOf(MemoryPicture(1, 1, value), noBackground);
        EXPECT_NE(markup.find(std::string(" bgcolor=") + c.text + ">"), std::string::npos)
            << std::hex << c.html << ": " << markup;
    }
}

// A picture of horizontal bands is a row per band and a single column, however tall the bands;
// the first band's cell gives the column its width.
TEST(CompactTable, BandsFoldIntoOneRowEach) {
    MemoryPicture picture(300, 60, red);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixel(x, y, y < 7 ? blue : y < 40 ? red : white);
        }
    }
    EXPECT_EQ(compactOf(picture, white, 2),
              joinedWithCrLf({"<table width=600 border=0 cellpadding=0 cellspacing=0>",
                              "<tr><td width=600 height=14 bgcolor=#0000FF></tr>",
                              "<tr><td height=66 bgcolor=#FF0000></tr>", "<tr><td height=40></tr>",
                              "</table>"}));
}

TEST(CompactTable, ScaleOutsideTheRangeIsRefusedBeforeAnythingIsWritten) {
    const MemoryPicture picture = test::workedExamplePicture();
    for (const int scale : {0, -1, maxScale + 1}) {
        OutputBuffer buffer;
        buffer.add("kept");
        EXPECT_THROW(
            convert(picture,
                    {.mode = Mode::Compact, .background = Background::color(white), .scale = scale},
                    buffer),
            ConversionError);
        EXPECT_EQ(buffer.count(), 1);

        DiscardingSink sink;
        LineWriter writer(sink);
        EXPECT_THROW(
            convert(picture,
                    {.mode = Mode::Compact, .background = Background::color(white), .scale = scale},
                    writer),
            ConversionError);
        EXPECT_EQ(writer.count(), 0);
    }
    OutputBuffer buffer;
    EXPECT_THROW(convert(MemoryPicture(0, 3),
                         {.mode = Mode::Compact, .background = Background::color(white)}, buffer),
                 ConversionError);
}

// A conversion through a writer whose buffer is smaller than a row gives the buffer's bytes.
TEST(CompactTable, WriterMatchesTheBuffer) {
    class Recorder final : public ByteSink {
    public:
        void write(const char* data, std::size_t size) override { text.append(data, size); }
        std::string text;
    };
    std::mt19937 random(5);
    MemoryPicture picture(57, 23);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixel(x, y, random() % 3 == 0 ? white : (random() % 2 ? red : blue));
        }
    }
    Recorder sink;
    LineWriter writer(sink, 64);
    convert(picture, {.mode = Mode::Compact, .background = Background::color(white), .scale = 2},
            writer);
    OutputBuffer buffer;
    convert(picture, {.mode = Mode::Compact, .background = Background::color(white), .scale = 2},
            buffer);
    EXPECT_EQ(sink.text, buffer.savedText());
    EXPECT_EQ(writer.size(), buffer.size());
}

// ---- round trips: the markup read back shows the picture ---------------------------------------

// Random rectangles of a few colours over a ground, so cells span both ways and overlap in odd
// shapes; some colours have short texts.
MemoryPicture rectangles(std::mt19937& random, int width, int height, int count) {
    const ColorValue palette[] = {white, red, blue, green, 0x000000, 0x0A0B0C, 0x123456, 0x00A0FF};
    MemoryPicture picture(width, height, palette[random() % 8]);
    for (int i = 0; i < count; ++i) {
        const int x0 = static_cast<int>(random() % width);
        const int y0 = static_cast<int>(random() % height);
        const int x1 = std::min(width, x0 + 1 + static_cast<int>(random() % 12));
        const int y1 = std::min(height, y0 + 1 + static_cast<int>(random() % 12));
        const ColorValue color = palette[random() % 8];
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                picture.setPixel(x, y, color);
            }
        }
    }
    return picture;
}

MemoryPicture noise(std::mt19937& random, int width, int height, int colors) {
    MemoryPicture picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.setPixel(x, y,
                             colors == 0 ? random() & 0xFFFFFFu
                                         : 0x102030u * static_cast<ColorValue>(random() % colors));
        }
    }
    return picture;
}

struct RoundTripCase {
    std::string name;
    MemoryPicture picture;
    ColorValue background;
};

std::vector<RoundTripCase> roundTripCases() {
    std::mt19937 random(2024);
    std::vector<RoundTripCase> cases;
    for (int i = 0; i < 12; ++i) {
        const int width = 1 + static_cast<int>(random() % 40);
        const int height = 1 + static_cast<int>(random() % 40);
        cases.push_back({"rectangles" + std::to_string(i), rectangles(random, width, height, 15),
                         i % 3 == 0 ? hole : white});
        cases.push_back({"noise" + std::to_string(i), noise(random, width, height, i % 4),
                         i % 2 == 0 ? ColorValue{0} : white});
    }
    cases.push_back({"oneRow", noise(random, 300, 1, 2), 0});
    cases.push_back({"oneColumn", noise(random, 1, 300, 2), 0});
    cases.push_back({"allBackground", MemoryPicture(9, 7, white), white});
    cases.push_back({"flat", MemoryPicture(9, 7, red), white});
    cases.push_back({"wideRuns", rectangles(random, 2300, 3, 2), white});
    // Runs of equal rows, flat and not, that come back after other rows: each run is held once.
    MemoryPicture bands(5, 12, red);
    for (int y = 0; y < bands.height(); ++y) {
        for (int x = 0; x < bands.width(); ++x) {
            const int band = y / 3 % 3;
            bands.setPixel(x, y, band == 0 ? white : band == 1 ? red : (x % 2 ? blue : white));
        }
    }
    cases.push_back({"repeatedBands", std::move(bands), white});
    // A wide, ragged left margin of background.
    MemoryPicture margin = rectangles(random, 30, 20, 10);
    for (int y = 0; y < margin.height(); ++y) {
        for (int x = 0; x < 18 - y % 7; ++x) {
            margin.setPixel(x, y, white);
        }
    }
    cases.push_back({"leftMargin", std::move(margin), white});
    MemoryPicture tall(3, 70, red);
    tall.setPixel(1, 69, white);
    cases.push_back({"tallBlock", std::move(tall), blue});
    // Taller than the 65534 rows a rowspan counts: the column is cut there.
    MemoryPicture taller(2, 65600, blue);
    taller.setPixel(1, 0, white);
    cases.push_back({"tallerThanRowSpans", std::move(taller), white});
    return cases;
}

// Whether every pixel shows its colour, or the page where it has the background colour; the first
// few that do not are reported.
bool expectShowsPicture(const std::vector<ColorValue>& shown, const MemoryPicture& picture,
                        ColorValue background) {
    int wrong = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const ColorValue pixel = picture.pixel(x, y);
            const ColorValue expected = pixel == background ? test::pageShows : pixel;
            const ColorValue got = shown[static_cast<std::size_t>(y) * picture.width() + x];
            if (got != expected && wrong++ < 3) {
                ADD_FAILURE() << "(" << x << ", " << y << ") shows " << std::hex << got
                              << " instead of " << expected;
            }
        }
    }
    return wrong == 0;
}

// Every strategy, at scale 1 and 2: the markup is mail-safe, its columns and rows are whole
// numbers of scale pixels, and every pixel shows its colour, or the page for background pixels.
TEST(CompactTable, MarkupReadBackShowsEveryPixel) {
    for (const RoundTripCase& c : roundTripCases()) {
        for (const auto& [choose, chooser] : test::everyCellChooser()) {
            for (const int scale : {1, 2}) {
                SCOPED_TRACE(c.name + " chooser " + chooser + " scale " + std::to_string(scale));
                std::vector<ColorValue> shown;
                int width = 0;
                int height = 0;
                try {
                    shown = test::pixelsOf(
                        test::gridOf(compactOf(c.picture, c.background, scale, choose)), scale,
                        width, height);
                } catch (const std::exception& error) {
                    FAIL() << error.what();
                }
                ASSERT_EQ(width, c.picture.width());
                ASSERT_EQ(height, c.picture.height());
                expectShowsPicture(shown, c.picture, c.background);
            }
        }
    }
}

// A table written only while it stays within a cap, and counted past it, counts the bytes that
// writing it whole gives, whatever the cap; its text is the whole text cut short past the cap.
TEST(CompactTable, WritingWithinACapCountsTheWholeTable) {
    class Recorder final : public ByteSink {
    public:
        void write(const char* data, std::size_t size) override { text.append(data, size); }
        std::string text;
    };
    for (const RoundTripCase& c : roundTripCases()) {
        for (const int scale : {1, 3}) {
            SCOPED_TRACE(c.name + " at scale " + std::to_string(scale));
            const CompactLayout layout =
                layOutCompactTable(CompactRows(c.picture, c.background), scale);
            Recorder whole;
            LineWriter wholeWriter(whole, 256);
            detail::writeCompactLines(layout, wholeWriter);
            wholeWriter.finish();
            const auto bytes = static_cast<std::int64_t>(whole.text.size());
            for (const std::int64_t cap : {std::int64_t{0}, bytes / 3, bytes - 1, bytes,
                                           std::numeric_limits<std::int64_t>::max()}) {
                Recorder cut;
                LineWriter writer(cut, 256);
                EXPECT_EQ(detail::writeCompactLinesWithin(layout, writer, cap), bytes)
                    << "cap " << cap;
                writer.finish();
                if (cap >= bytes) {
                    EXPECT_EQ(cut.text, whole.text) << "cap " << cap;
                } else {
                    EXPECT_EQ(cut.text, whole.text.substr(0, cut.text.size())) << "cap " << cap;
                }
                if (cap == 0) {
                    EXPECT_LT(cut.text.size(), whole.text.size() - 8);
                }
            }
        }
    }
}

// Every small picture of three colours, background among them: the shapes where rows fold, empty
// cells carry a height, and tall cells are cut, with the cut's lower part in a left-out tail.
TEST(CompactTable, SmallPicturesReadBack) {
    std::mt19937 random(1215);
    const ColorValue palette[] = {white, red, blue};
    for (int round = 0; round < 10000; ++round) {
        const int width = 1 + static_cast<int>(random() % 6);
        const int height = 1 + static_cast<int>(random() % 7);
        MemoryPicture picture(width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Mostly a repeat of the pixel above or to the left, for tall and wide shapes.
                const unsigned pick = random() % 6;
                ColorValue color = palette[random() % 3];
                if (pick < 2 && y > 0) {
                    color = picture.pixel(x, y - 1);
                } else if (pick < 4 && x > 0) {
                    color = picture.pixel(x - 1, y);
                }
                picture.setPixel(x, y, color);
            }
        }
        const ColorValue background = round % 5 == 0 ? green : white;
        for (const auto& [choose, chooser] : test::everyCellChooser()) {
            SCOPED_TRACE("round " + std::to_string(round) + " chooser " + chooser);
            std::vector<ColorValue> shown;
            int shownWidth = 0;
            int shownHeight = 0;
            const std::string markup = compactOf(picture, background, 1, choose);
            try {
                shown = test::pixelsOf(test::gridOf(markup), 1, shownWidth, shownHeight);
            } catch (const std::exception& error) {
                FAIL() << error.what() << "\n" << markup;
            }
            ASSERT_EQ(shownWidth, width) << markup;
            ASSERT_EQ(shownHeight, height) << markup;
            if (!expectShowsPicture(shown, picture, background)) {
                FAIL() << markup;
            }
        }
    }
}

// The merging is what the mode is for: a picture of large areas must take far fewer cells than
// pixels.
TEST(CompactTable, LargeAreasBecomeFewCells) {
    std::mt19937 random(77);
    const MemoryPicture picture = rectangles(random, 200, 150, 40);
    const std::string markup = compactOf(picture, white);
    std::size_t cells = 0;
    for (auto at = markup.find("<td"); at != std::string::npos; at = markup.find("<td", at + 1)) {
        ++cells;
    }
    EXPECT_LT(cells, 200u * 150u / 20u);
}

} // namespace
} // namespace quadrino
