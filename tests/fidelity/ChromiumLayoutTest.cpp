// SPDX-License-Identifier: GPL-2.0-or-later

// The frame's table as Chromium's layout sizes it, read from the document after a script has
// written each table's offset size into it.

#include "conversion/Conversions.h"
#include "tests/fidelity/BrowserProcess.h"
#include "tests/fidelity/Chromium.h"
#include "tests/fidelity/RenderFixture.h"

#include <map>
#include <ostream>

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace fidelity {

// Names the mode in GoogleTest's messages instead of dumping its bytes; found by argument lookup,
// so it lives beside DocumentMode's namespace rather than in the anonymous one.
void PrintTo(DocumentMode mode, std::ostream* out) {
    *out << modeName(mode) << " mode";
}

namespace {

// Writes "name width height" for every block's table into a hidden element; --dump-dom then prints
// the document with those lines in it.
constexpr const char* layoutScript = R"(
const lines = [];
for (const block of document.querySelectorAll('div.block')) {
    const table = block.querySelector('table');
    lines.push(block.id + ' ' + table.offsetWidth + ' ' + table.offsetHeight);
}
const out = document.createElement('pre');
out.id = 'layout';
out.hidden = true;
out.textContent = '\n' + lines.join('\n') + '\n';
document.body.appendChild(out);
)";

class ChromiumLayout : public RenderFixture, public ::testing::WithParamInterface<DocumentMode> {};

TEST_P(ChromiumLayout, FrameTableTakesThePictureSize) {
    try {
        const FragmentPage page = writePage(
            makeFramePictures(),
            [](const TestPicture& picture, int, quadrino::OutputBuffer& buffer) {
                quadrino::convert(picture.picture, {.mode = quadrino::Mode::Frame}, buffer);
            },
            {GetParam(), pageColor, {}, layoutScript});
        const QString dom = Chromium().dumpDom(page.file, windowFor(page));

        std::map<std::string, std::pair<int, int>> measured;
        static const QRegularExpression line(R"(^(frame-\d+x\d+) (\d+) (\d+)$)",
                                             QRegularExpression::MultilineOption);
        for (auto match = line.globalMatch(dom); match.hasNext();) {
            const auto found = match.next();
            measured[found.captured(1).toStdString()] = {found.captured(2).toInt(),
                                                         found.captured(3).toInt()};
        }
        for (const TestPicture& picture : page.pictures) {
            const auto it = measured.find(picture.name);
            ASSERT_NE(it, measured.end()) << picture.name << " has no layout line in:\n"
                                          << dom.right(2000).toStdString();
            EXPECT_EQ(it->second, std::pair(picture.picture.width(), picture.picture.height()))
                << picture.name;
        }
    } catch (const BrowserError& error) {
        FAIL() << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ChromiumLayout,
                         ::testing::Values(DocumentMode::Standards, DocumentMode::Quirks),
                         [](const ::testing::TestParamInfo<DocumentMode>& info) {
                             return info.param == DocumentMode::Standards ? "Standards" : "Quirks";
                         });

} // namespace
} // namespace fidelity
