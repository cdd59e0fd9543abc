#include "conversion/CompactCells.h"
#include "conversion/ConversionError.h"
#include "conversion/ConversionLines.h"
#include "conversion/Conversions.h"
#include "conversion/StreamedConversions.h"
#include "tests/conversion/CompactMarkupGrid.h"
#include "tests/conversion/TestPictures.h"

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

std::string compactOf(const Picture& picture, ColorValue background, int scale = 1,
                      CellStrategy strategy = chosenCellStrategy) {
    OutputBuffer buffer;
    detail::writeCompactLines(picture, background, scale, strategy, buffer);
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
    convertToCompactTable(example.picture, example.background, example.scale, buffer);
    EXPECT_EQ(std::string(buffer.savedText()), joinedWithCrLf(example.lines));
}

std::vector<WorkedExample> workedExamples() {
    const ColorValue w = white;
    const ColorValue r = red;
    const ColorValue b = blue;
    std::vector<WorkedExample> examples;
    // One cell spans both ways; the second row has only cells from above and the third only
    // background reaching the right edge, so both are bare rows that take their share of the
    // table's height.
    examples.push_back({"TwoByTwoBlock",
                        pictureOf({{r, r, w}, {r, r, w}, {w, w, w}}),
                        white,
                        1,
                        {"<table cellspacing=0 cellpadding=0 height=3>", "<col span=3 width=1>",
                         "<tr><td colspan=2 rowspan=2 bgcolor=#F00>", "<tr>", "<tr>", "</table>"}});
    // The bar down the left comes first and reaches the last row (rowspan=0); the foot takes the
    // columns beside it in the last row.
    examples.push_back({"LShape",
                        pictureOf({{b, w, w}, {b, w, w}, {b, b, b}}),
                        white,
                        1,
                        {"<table cellspacing=0 cellpadding=0 height=3>", "<col span=3 width=1>",
                         "<tr><td rowspan=0 bgcolor=#00F>", "<tr>",
                         "<tr><td colspan=2 bgcolor=#00F>", "</table>"}});
    // No background pixel, so the table carries the commonest colour (red and blue tie: the first
    // seen wins) and red cells need no bgcolor. Red starts every row, so the table runs right to
    // left and the red column, now at the end of the rows, is left out. Every later row's cells
    // come from above.
    examples.push_back(
        {"EveryRowFromAbove",
         pictureOf({{r, b}, {r, b}, {r, b}}),
         white,
         1,
         {"<table cellspacing=0 cellpadding=0 dir=rtl height=3 bgcolor=#F00>",
          "<col span=2 width=1>", "<tr><td rowspan=0 bgcolor=#00F>", "<tr>", "<tr>", "</table>"}});
    // Transparent holes show the page: a cell without bgcolor where something follows, nothing
    // where only holes follow.
    examples.push_back({"TransparentHoles",
                        pictureOf({{hole, r, hole}, {green, hole, hole}}),
                        hole,
                        1,
                        {"<table cellspacing=0 cellpadding=0 height=2>", "<col span=3 width=1>",
                         "<tr><td><td bgcolor=#F00>", "<tr><td bgcolor=#0F0>", "</table>"}});
    // Every pixel a 4 x 4 block: columns and rows of 4, spans unchanged.
    examples.push_back({"ScaleFour",
                        pictureOf({{r, r, w}, {b, w, w}}),
                        white,
                        4,
                        {"<table cellspacing=0 cellpadding=0 height=8>", "<col span=3 width=4>",
                         "<tr><td colspan=2 bgcolor=#F00>", "<tr><td bgcolor=#00F>", "</table>"}});
    // A one-colour picture: the table's colour shows everything, no cell at all.
    examples.push_back({"Flat",
                        MemoryPicture(2, 2, 0x336699),
                        white,
                        1,
                        {"<table cellspacing=0 cellpadding=0 height=2 bgcolor=#963>",
                         "<col span=2 width=1>", "<tr>", "<tr>", "</table>"}});
    return examples;
}

INSTANTIATE_TEST_SUITE_P(Pictures, CompactWorkedExamples, ::testing::ValuesIn(workedExamples()),
                         [](const auto& info) { return std::string(info.param.name); });

// Browsers cut colspan and col span at 1000: a longer run is split, and so are the columns. The
// background pixel on the left turns the table right to left and is left out.
TEST(CompactTable, SpansNeverPassAThousandColumns) {
    MemoryPicture picture(1201, 1, red);
    picture.setPixel(0, 0, white);
    EXPECT_EQ(compactOf(picture, white),
              joinedWithCrLf({"<table cellspacing=0 cellpadding=0 dir=rtl height=1>",
                              "<col span=1000 width=1><col span=201 width=1>",
                              "<tr><td colspan=1000 bgcolor=#F00><td colspan=200 bgcolor=#F00>",
                              "</table>"}));
}

TEST(CompactTable, ColoursTakeTheShortestTextThatNamesThem) {
    struct Case {
        ColorValue html; // 0xRRGGBB as written in HTML
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{0x000000, "0"},
                                           {0x0A0000, "A"},
                                           {0x010200, "12"},
                                           {0x000001, "001"},
                                           {0x0A0B0C, "ABC"},
                                           {0x1234A0, "1234A"},
                                           {0x123400, "1234"},
                                           {0x11AAFF, "#1AF"},
                                           {0xFFFFFF, "#FFF"},
                                           {0x1234AB, "1234AB"},
                                           {0x10FF0F, "10FF0F"}}) {
        const ColorValue value =
            ((c.html >> 16) & 0xFFu) | (c.html & 0xFF00u) | ((c.html & 0xFFu) << 16);
        EXPECT_EQ(detail::compactColorText(value), c.text) << std::hex << c.html;
    }
}

TEST(CompactTable, ScaleOutsideTheRangeIsRefusedBeforeAnythingIsWritten) {
    const MemoryPicture picture = test::workedExamplePicture();
    for (const int scale : {0, -1, maxScale + 1}) {
        OutputBuffer buffer;
        buffer.add("kept");
        EXPECT_THROW(convertToCompactTable(picture, white, scale, buffer), ConversionError);
        EXPECT_EQ(buffer.count(), 1);

        DiscardingSink sink;
        LineWriter writer(sink);
        EXPECT_THROW(streamCompactTable(picture, white, scale, writer), ConversionError);
        EXPECT_EQ(writer.count(), 0);
    }
    OutputBuffer buffer;
    EXPECT_THROW(convertToCompactTable(MemoryPicture(0, 3), white, 1, buffer), ConversionError);
}

// Streaming through a writer whose buffer is smaller than a row gives the buffer's bytes.
TEST(CompactTable, StreamedMatchesTheBuffer) {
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
    streamCompactTable(picture, white, 2, writer);
    OutputBuffer buffer;
    convertToCompactTable(picture, white, 2, buffer);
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
    // A wide, ragged left margin of background: the table runs right to left.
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
    // Taller than the 65534 rows a rowspan counts: the column is cut there, and the rest reaches
    // the last row with rowspan=0, which must not span past the cut either.
    MemoryPicture taller(2, 65600, blue);
    taller.setPixel(1, 0, white);
    cases.push_back({"tallerThanRowSpans", std::move(taller), white});
    return cases;
}

// Every strategy, at scale 1 and 2: columns and rows pinned to the scale, every slot showing the
// pixel's colour, or the page for background pixels.
TEST(CompactTable, MarkupReadBackShowsEveryPixel) {
    for (const RoundTripCase& c : roundTripCases()) {
        for (const CellStrategy strategy :
             {CellStrategy::RowsFirst, CellStrategy::ColumnsFirst, CellStrategy::LargerOfBoth,
              CellStrategy::FewestBytes}) {
            for (const int scale : {1, 2}) {
                SCOPED_TRACE(c.name + " strategy " + std::to_string(static_cast<int>(strategy)) +
                             " scale " + std::to_string(scale));
                test::MarkupGrid grid;
                try {
                    grid = test::gridOf(compactOf(c.picture, c.background, scale, strategy));
                } catch (const std::exception& error) {
                    FAIL() << error.what();
                }
                ASSERT_EQ(grid.width, c.picture.width());
                ASSERT_EQ(grid.height, c.picture.height());
                EXPECT_EQ(grid.columnWidths, std::vector<int>(grid.width, scale));
                EXPECT_EQ(grid.rowHeights, std::vector<int>(grid.height, scale));
                int wrong = 0;
                for (int y = 0; y < grid.height; ++y) {
                    for (int x = 0; x < grid.width; ++x) {
                        const ColorValue pixel = c.picture.pixel(x, y);
                        const ColorValue shown = pixel == c.background ? test::pageShows : pixel;
                        if (grid.at(x, y) != shown && wrong++ < 3) {
                            ADD_FAILURE() << "(" << x << ", " << y << ") shows " << std::hex
                                          << grid.at(x, y) << " instead of " << shown;
                        }
                    }
                }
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
