// Our markup, rendered by the browsers Debian ships, against the pictures it came from.

#include "conversion/Conversions.h"
#include "tests/fidelity/BrowserProcess.h"
#include "tests/fidelity/RenderFixture.h"

#include <ostream>

#include <gtest/gtest.h>

namespace fidelity {
namespace {

using quadrino::OutputBuffer;

// Painted behind every frame table by the page, so that the screenshot shows the table's box.
constexpr quadrino::ColorValue frameMarker = 0xEEFFC0;

struct BrowserCase {
    BrowserKind browser;
    DocumentMode mode;
};

// Names the case in GoogleTest's messages instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const BrowserCase& value, std::ostream* out) {
    *out << browserName(value.browser) << ", " << modeName(value.mode) << " mode";
}

class BrowserFidelity : public RenderFixture, public ::testing::WithParamInterface<BrowserCase> {
protected:
    WrapperPage wrapper(std::string extraStyle = {}) const {
        return {GetParam().mode, pageColor, std::move(extraStyle), {}};
    }

    ReportRow measureHere(const QImage& shot, const FragmentPage& page, std::size_t index,
                          const quadrino::Picture& expected, quadrino::ColorValue background,
                          const std::string& conversion, std::string& firstDifference) {
        return measure(shot, page, index, expected, background, conversion,
                       browserName(GetParam().browser), std::string(modeName(GetParam().mode)),
                       firstDifference);
    }
};

TEST_P(BrowserFidelity, TableConversionShowsEveryPixelExactly) {
    try {
        const FragmentPage page = writePage(
            makeTestPictures(),
            [](const TestPicture& picture, int, OutputBuffer& buffer) {
                quadrino::convertToTable(picture.picture, picture.background, false, false, buffer);
            },
            wrapper());
        const QImage shot = screenshot(GetParam().browser, page);
        for (std::size_t index = 0; index < page.pictures.size(); ++index) {
            const TestPicture& picture = page.pictures[index];
            std::string first;
            const ReportRow row =
                measureHere(shot, page, index, picture.picture, picture.background, "table", first);
            EXPECT_EQ(row.differing, 0) << picture.name << ": " << row.differing << " of "
                                        << row.compared << " pixels differ, first at " << first;
        }
    } catch (const BrowserError& error) {
        FAIL() << error.what();
    }
}

// The style-sheet table leaves a column's width to the browser wherever no row has a cell edge
// there, so its differences are reported, not forbidden. What must hold is that a picture of
// single-pixel runs, with an edge in every column, comes out exact.
TEST_P(BrowserFidelity, StyleSheetConversionIsRenderedAndMeasured) {
    try {
        const FragmentPage page = writePage(
            makeTestPictures(),
            [](const TestPicture& picture, int index, OutputBuffer& buffer) {
                // A class name of its own per picture, as separate conversions would draw.
                quadrino::convertToStyledTable(picture.picture, picture.background, false, false,
                                               buffer, [index] { return 1000 + index; });
            },
            wrapper());
        const QImage shot = screenshot(GetParam().browser, page);
        for (std::size_t index = 0; index < page.pictures.size(); ++index) {
            const TestPicture& picture = page.pictures[index];
            std::string first;
            const ReportRow row = measureHere(shot, page, index, picture.picture,
                                              picture.background, "style sheet", first);
            if (picture.name == "photo-300x200") {
                EXPECT_EQ(row.differing, 0) << picture.name << ": first difference at " << first;
            }
        }
    } catch (const BrowserError& error) {
        FAIL() << error.what();
    }
}

// The frame's table, painted by the wrapper page, covers exactly the picture's area.
TEST_P(BrowserFidelity, FrameCoversThePictureArea) {
    try {
        const FragmentPage page = writePage(
            makeFramePictures(),
            [](const TestPicture& picture, int, OutputBuffer& buffer) {
                quadrino::convertToFrame(picture.picture, buffer);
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

std::string caseName(const ::testing::TestParamInfo<BrowserCase>& info) {
    const std::string browser =
        info.param.browser == BrowserKind::Chromium ? "Chromium" : "Firefox";
    return browser + (info.param.mode == DocumentMode::Standards ? "Standards" : "Quirks");
}

INSTANTIATE_TEST_SUITE_P(
    Browsers, BrowserFidelity,
    ::testing::Values(BrowserCase{BrowserKind::Chromium, DocumentMode::Standards},
                      BrowserCase{BrowserKind::Chromium, DocumentMode::Quirks},
                      BrowserCase{BrowserKind::Firefox, DocumentMode::Standards},
                      BrowserCase{BrowserKind::Firefox, DocumentMode::Quirks}),
    caseName);

} // namespace
} // namespace fidelity
