// SPDX-License-Identifier: GPL-2.0-or-later

// Our markup, rendered by the browsers Debian ships, against the pictures it came from.

#include "conversion/Conversions.h"
#include "conversion/PageDocument.h"
#include "tests/fidelity/BrowserProcess.h"
#include "tests/fidelity/RenderFixture.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fidelity {
namespace {

using quadrino::OutputBuffer;

// Painted behind every frame table by the page, so that the screenshot shows the table's box.
constexpr quadrino::ColorValue frameMarker = 0xEEFFC0;

struct BrowserCase {
    BrowserKind browser;
    DocumentMode mode;
    SanitizerKind sanitizer = SanitizerKind::None;
};

// Names the case in GoogleTest's messages instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const BrowserCase& value, std::ostream* out) {
    *out << browserName(value.browser) << ", " << modeName(value.mode) << " mode, "
         << sanitizerName(value.sanitizer);
}

class BrowserFidelity : public RenderFixture, public ::testing::WithParamInterface<BrowserCase> {
protected:
    WrapperPage wrapper(std::string extraStyle = {}) const {
        return {GetParam().mode, pageColor, std::move(extraStyle), {}};
    }

    void expectCompactTableExact(int scale, const std::string& extraStyle = {},
                                 const std::string& label = {});

    // Every picture of the page shown with no differing pixel; where follows the picture's name
    // in a failure's message.
    void expectEveryPictureExact(const QImage& shot, const FragmentPage& page,
                                 const std::string& conversion, const std::string& where = {}) {
        for (std::size_t index = 0; index < page.pictures.size(); ++index) {
            const TestPicture& picture = page.pictures[index];
            std::string first;
            const ReportRow row = measureHere(shot, page, index, picture.picture,
                                              picture.background, conversion, first);
            EXPECT_EQ(row.differing, 0) << picture.name << where << ": " << row.differing << " of "
                                        << row.compared << " pixels differ, first at " << first;
        }
    }

    ReportRow measureHere(const QImage& shot, const FragmentPage& page, std::size_t index,
                          const quadrino::Picture& expected, quadrino::ColorValue background,
                          const std::string& conversion, std::string& firstDifference) {
        return measure(shot, page, index, expected, background, conversion,
                       browserName(GetParam().browser), std::string(modeName(GetParam().mode)),
                       GetParam().sanitizer, firstDifference);
    }
};

TEST_P(BrowserFidelity, TableConversionShowsEveryPixelExactly) {
    try {
        const FragmentPage page = writePage(
            makeTestPictures(),
            [](const TestPicture& picture, int, OutputBuffer& buffer) {
                quadrino::convert(picture.picture,
                                  {.mode = quadrino::Mode::Table,
                                   .background = quadrino::Background::color(picture.background)},
                                  buffer);
            },
            wrapper(), GetParam().sanitizer);
        expectEveryPictureExact(screenshot(GetParam().browser, page), page, "table");
    } catch (const BrowserError& error) {
        FAIL() << error.what();
    }
}

// The compact table at a scale: the page must show every pixel as a scale x scale block.
// extraStyle is added to the page's style sheet.
void BrowserFidelity::expectCompactTableExact(int scale, const std::string& extraStyle,
                                              const std::string& label) {
    std::vector<TestPicture> originals = makeCompactPictures();
    std::vector<TestPicture> expected;
    for (const TestPicture& picture : originals) {
        expected.push_back(
            {picture.name, scaledPicture(picture.picture, scale), picture.background});
    }
    const FragmentPage page = writePage(
        std::move(expected),
        [&originals, scale](const TestPicture&, int index, OutputBuffer& buffer) {
            const TestPicture& original = originals[static_cast<std::size_t>(index)];
            quadrino::convert(original.picture,
                              {.mode = quadrino::Mode::Compact,
                               .background = quadrino::Background::color(original.background),
                               .scale = scale},
                              buffer);
        },
        wrapper(extraStyle), GetParam().sanitizer);
    expectEveryPictureExact(screenshot(GetParam().browser, page), page,
                            "compact x" + std::to_string(scale) + label,
                            " at scale " + std::to_string(scale));
}

TEST_P(BrowserFidelity, CompactTableShowsEveryPixelExactly) {
    try {
        expectCompactTableExact(1);
    } catch (const BrowserError& error) {
        FAIL() << error.what();
    }
}

TEST_P(BrowserFidelity, CompactTableAtScaleThreeShowsEveryPixelAsABlock) {
    try {
        expectCompactTableExact(3);
    } catch (const BrowserError& error) {
        FAIL() << error.what();
    }
}

// A lossy compact table is a picture of its own, the one its conversion reports: the browsers must
// show exactly that picture, whether it was reduced at a fixed tolerance or to fit a budget.
TEST_P(BrowserFidelity, LossyCompactTableShowsItsReducedPictureExactly) {
    struct Lossy {
        TestPicture original;
        quadrino::LossyCompact lossy;
    };
    std::vector<Lossy> cases;
    std::vector<TestPicture> expected;
    for (TestPicture& picture : makeCompactPictures()) {
        quadrino::ConversionRequest request{.mode = quadrino::Mode::Compact,
                                            .background =
                                                quadrino::Background::color(picture.background)};
        OutputBuffer exact;
        quadrino::convert(picture.picture, request, exact);
        const auto exactBytes = static_cast<std::int64_t>(exact.savedText().size());
        for (const quadrino::LossyCompact lossy :
             {quadrino::LossyCompact{.tolerance = 4.0},
              quadrino::LossyCompact{.maxBytes = exactBytes / 2}}) {
            request.lossy = lossy;
            OutputBuffer buffer;
            std::optional<quadrino::ReducedPicture> reduced;
            try {
                reduced = quadrino::convert(picture.picture, request, buffer);
            } catch (const quadrino::ConversionError&) {
                continue; // a picture too small to halve
            }
            const std::string name =
                picture.name + (lossy.maxBytes
                                    ? " under " + std::to_string(*lossy.maxBytes) + " bytes"
                                    : " at tolerance 4");
            expected.push_back(
                {name,
                 quadrino::MemoryPicture(picture.picture.width(), picture.picture.height(),
                                         std::move(reduced->pixels)),
                 picture.background});
            cases.push_back({picture, lossy});
        }
    }
    try {
        const FragmentPage page = writePage(
            std::move(expected),
            [&cases](const TestPicture&, int index, OutputBuffer& buffer) {
                const Lossy& lossy = cases[static_cast<std::size_t>(index)];
                quadrino::ConversionRequest request{
                    .mode = quadrino::Mode::Compact,
                    .background = quadrino::Background::color(lossy.original.background)};
                request.lossy = lossy.lossy;
                quadrino::convert(lossy.original.picture, request, buffer);
            },
            wrapper(), GetParam().sanitizer);
        expectEveryPictureExact(screenshot(GetParam().browser, page), page, "lossy compact");
    } catch (const BrowserError& error) {
        FAIL() << error.what();
    }
}

// The style-sheet table leans on a style sheet and the frame on the page's own style, both of which
// a webmail rewrites or drops; they are measured as saved, never through a sanitiser.
class RawBrowserFidelity : public BrowserFidelity {};

// A reading pane narrower than the picture: each table sits in a block 1 pixel wide and must
// keep its size, overflowing the block, rather than shrink its columns to fit.
TEST_P(RawBrowserFidelity, CompactTableKeepsItsSizeInANarrowColumn) {
    try {
        expectCompactTableExact(1, ".block { width: 1px; }\n", " narrow");
    } catch (const BrowserError& error) {
        FAIL() << error.what();
    }
}

// Whether some row has a colour change between every two neighbouring columns, so that the
// style-sheet table has a cell edge at each column line.
bool hasEdgeAtEveryColumnLine(const quadrino::Picture& picture) {
    const auto width = static_cast<std::size_t>(picture.width());
    std::vector<bool> edge(width, false); // edge[x]: a change between columns x - 1 and x
    std::vector<quadrino::ColorValue> row(width);
    for (int y = 0; y < picture.height(); ++y) {
        picture.readRow(y, row.data());
        for (std::size_t x = 1; x < width; ++x) {
            edge[x] = edge[x] || row[x] != row[x - 1];
        }
    }
    return std::find(edge.begin() + 1, edge.end(), false) == edge.end();
}

// The style-sheet table has no widths in its cells, so wherever no row has a cell edge at a column
// line the browser spreads the width its own way: those differences are reported, not
// forbidden. Where every column line has an edge somewhere (random pictures, photographs), the
// columns are pinned and the page must show the picture exactly.
TEST_P(RawBrowserFidelity, StyleSheetConversionIsRenderedAndMeasured) {
    try {
        const FragmentPage page = writePage(
            makeTestPictures(),
            [](const TestPicture& picture, int index, OutputBuffer& buffer) {
                // A class name of its own per picture, as separate conversions would draw.
                quadrino::convert(picture.picture,
                                  {.mode = quadrino::Mode::StyleSheet,
                                   .background = quadrino::Background::color(picture.background),
                                   .classNumber = [index] { return 1000 + index; }},
                                  buffer);
            },
            wrapper());
        const QImage shot = screenshot(GetParam().browser, page);
        for (std::size_t index = 0; index < page.pictures.size(); ++index) {
            const TestPicture& picture = page.pictures[index];
            std::string first;
            const ReportRow row = measureHere(shot, page, index, picture.picture,
                                              picture.background, "style sheet", first);
            if (hasEdgeAtEveryColumnLine(picture.picture)) {
                EXPECT_EQ(row.differing, 0) << picture.name << ": first difference at " << first;
            }
        }
    } catch (const BrowserError& error) {
        FAIL() << error.what();
    }
}

// The frame's table, painted by the wrapper page, covers exactly the picture's area.
TEST_P(RawBrowserFidelity, FrameCoversThePictureArea) {
    try {
        const FragmentPage page = writePage(
            makeFramePictures(),
            [](const TestPicture& picture, int, OutputBuffer& buffer) {
                quadrino::convert(picture.picture, {.mode = quadrino::Mode::Frame}, buffer);
            },
            wrapper(".block table { background: " + cssColor(frameMarker) + "; }\n"));
        const QImage shot = screenshot(GetParam().browser, page);
        for (std::size_t index = 0; index < page.pictures.size(); ++index) {
            const TestPicture& picture = page.pictures[index];
            const quadrino::MemoryPicture painted(picture.picture.width(), picture.picture.height(),
                                                  frameMarker);
            std::string first;
            const ReportRow row =
                measureHere(shot, page, index, painted, pageColor, "frame", first);
            EXPECT_EQ(row.differing, 0) << picture.name << ": first difference at " << first;
        }
    } catch (const BrowserError& error) {
        FAIL() << error.what();
    }
}

#ifdef QUADRINO_EVERY_ENGINE_AND_SANITIZER
const std::vector<BrowserKind> browsers = {BrowserKind::Chromium, BrowserKind::Firefox,
                                           BrowserKind::WebKit};
// A fragment as saved, and as each webmail's sanitiser hands it to the browser.
const std::vector<SanitizerKind> sanitizers = {SanitizerKind::None, SanitizerKind::Roundcube,
                                               SanitizerKind::DOMPurify};
#else
// The AddressSanitizer build checks our side, the conversions, on the two headless browsers and
// the fragments as saved; which engines and sanitisers read them alike is the Release build's
// question, and asking it twice would double the suite's longest part.
const std::vector<BrowserKind> browsers = {BrowserKind::Chromium, BrowserKind::Firefox};
const std::vector<SanitizerKind> sanitizers = {SanitizerKind::None};
#endif
const std::vector<DocumentMode> modes = {DocumentMode::Standards, DocumentMode::Quirks};

std::vector<BrowserCase> browserCases(const std::vector<SanitizerKind>& sanitizerList) {
    std::vector<BrowserCase> cases;
    for (const SanitizerKind sanitizer : sanitizerList) {
        for (const BrowserKind browser : browsers) {
            for (const DocumentMode mode : modes) {
                cases.push_back({browser, mode, sanitizer});
            }
        }
    }
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<BrowserCase>& info) {
    const std::string browser = browserTitle(info.param.browser);
    std::string sanitizer;
    switch (info.param.sanitizer) {
    case SanitizerKind::None:
        break;
    case SanitizerKind::Roundcube:
        sanitizer = "Roundcube";
        break;
    case SanitizerKind::DOMPurify:
        sanitizer = "DOMPurify";
        break;
    }
    return browser + (info.param.mode == DocumentMode::Standards ? "Standards" : "Quirks") +
           sanitizer;
}

INSTANTIATE_TEST_SUITE_P(Browsers, BrowserFidelity, ::testing::ValuesIn(browserCases(sanitizers)),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Browsers, RawBrowserFidelity,
                         ::testing::ValuesIn(browserCases({SanitizerKind::None})), caseName);

} // namespace
} // namespace fidelity

namespace fidelity {

// Names the browser in GoogleTest's messages instead of dumping its bytes; found by argument
// lookup, so it lives in BrowserKind's namespace rather than in the anonymous one.
void PrintTo(BrowserKind browser, std::ostream* out) {
    *out << browserName(browser);
}

namespace {

class PageFidelity : public RenderFixture, public ::testing::WithParamInterface<BrowserKind> {
protected:
    void expectPageShowsPicture(const std::string& name);
};

// What quadrino-convert --page writes, opened as it is: the picture from the window's top left
// corner on the browser's own white page, holes showing that page, nothing beside or below it.
// The logo's frame reaches every edge; the lettering leaves background at the right and bottom.
TEST_P(PageFidelity, PageOpenedDirectlyShowsThePictureAtTheCorner) {
    for (const char* name : {"logo-holes", "text-on-white"}) {
        SCOPED_TRACE(name);
        expectPageShowsPicture(name);
    }
}

void PageFidelity::expectPageShowsPicture(const std::string& name) {
    constexpr quadrino::ColorValue white = 0xFFFFFF;
    constexpr int scale = 2;
    try {
        std::vector<TestPicture> pictures = makeCompactPictures();
        const auto logo = std::find_if(pictures.begin(), pictures.end(),
                                       [&name](const TestPicture& p) { return p.name == name; });
        ASSERT_NE(logo, pictures.end());
        OutputBuffer buffer;
        buffer.add(quadrino::pageOpening("logo <holes> & more.png"));
        const std::string opening(buffer.savedText());
        quadrino::convert(logo->picture,
                          {.mode = quadrino::Mode::Compact,
                           .background = quadrino::Background::color(logo->background),
                           .scale = scale},
                          buffer);
        const std::string markup = opening + std::string(buffer.savedText());

        FragmentPage page{{}, {{{0, 0}}, 0, 0}, {}};
        const quadrino::MemoryPicture expected = scaledPicture(logo->picture, scale);
        page.layout.width = expected.width();
        page.layout.height = expected.height();
        page.file = writeFile(QString::fromStdString(name + ".html"), markup);
        const QImage shot = screenshot(GetParam(), page);

        std::int64_t differing = 0;
        std::string first = "none";
        for (int y = 0; y <= expected.height(); ++y) {
            for (int x = 0; x <= expected.width(); ++x) {
                const bool inside = x < expected.width() && y < expected.height();
                const quadrino::ColorValue pixel = inside ? expected.pixel(x, y) : white;
                const quadrino::ColorValue want = pixel == logo->background ? white : pixel;
                const QRgb rgb = shot.pixel(x, y);
                const quadrino::ColorValue got =
                    static_cast<quadrino::ColorValue>(qRed(rgb)) |
                    static_cast<quadrino::ColorValue>(qGreen(rgb)) << 8 |
                    static_cast<quadrino::ColorValue>(qBlue(rgb)) << 16;
                if (got != want && differing++ == 0) {
                    std::ostringstream text;
                    text << "(" << x << ", " << y << ") expected " << cssColor(want) << " got "
                         << cssColor(got);
                    first = text.str();
                }
            }
        }
        EXPECT_EQ(differing, 0) << "first difference at " << first;
    } catch (const BrowserError& error) {
        FAIL() << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Browsers, PageFidelity, ::testing::ValuesIn(browsers),
                         [](const ::testing::TestParamInfo<BrowserKind>& info) {
                             return browserTitle(info.param);
                         });

} // namespace
} // namespace fidelity
