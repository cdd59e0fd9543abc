// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/fidelity/RenderFixture.h"

#include "tests/fidelity/BrowserProcess.h"
#include "tests/fidelity/RegionComparison.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include <QDir>
#include <QFile>

namespace fidelity {
namespace {

// Takes test pictures from conversion to measured result. A test calls writePage, passes the
// returned page to screenshot, and then calls measure for a picture by its index, which is the
// same in the pictures, the fragments and the layout's places. writeFile and screenshot remember
// the last page and image, and TearDown keeps copies of them if the test failed.
constexpr int gap = 8;
constexpr int maxPageWidth = 1040;
constexpr int windowMargin = 60;

} // namespace

std::string browserTitle(BrowserKind browser) {
    switch (browser) {
    case BrowserKind::Chromium:
        return "Chromium";
    case BrowserKind::Firefox:
        return "Firefox";
    case BrowserKind::WebKit:
        return "WebKit";
    }
    // Reached only by a value outside the enumerators.
    return "Unknown";
}

std::string browserName(BrowserKind browser) {
    std::string name = browserTitle(browser);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

// The copy has to be made here, because the temporary folder goes away with the fixture. A test
// that failed before writing a page has nothing to keep.
void RenderFixture::TearDown() {
    if (HasFailure() && !m_lastPage.isEmpty()) {
        keepForInspection();
    }
}

FragmentPage RenderFixture::writePage(std::vector<TestPicture> pictures, const Conversion& convert,
                                      const WrapperPage& page, SanitizerKind sanitizer) {
    std::vector<Size> sizes;
    for (const TestPicture& picture : pictures) {
        sizes.push_back({picture.picture.width(), picture.picture.height()});
    }
    // The sizes were collected first because the pictures are moved away here; from now on only
    // result.pictures may be used.
    FragmentPage result{std::move(pictures), layOutOnShelves(sizes, maxPageWidth, gap), {}};

    std::vector<std::string> fragments;
    for (std::size_t index = 0; index < result.pictures.size(); ++index) {
        quadrino::OutputBuffer buffer;
        convert(result.pictures[index], static_cast<int>(index), buffer);
        // The text is copied into a string of its own, since the buffer lasts only for this round
        // of the loop.
        fragments.emplace_back(buffer.savedText());
    }
    const std::vector<std::string> shown = sanitize(sanitizer, fragments);
    std::vector<PageBlock> blocks;
    for (std::size_t index = 0; index < result.pictures.size(); ++index) {
        const Place place = result.layout.places[index];
        blocks.push_back({result.pictures[index].name, place.left, place.top, shown[index]});
    }
    // The name is fixed, so a second page in the same test overwrites the first. Take the
    // screenshots of one page before writing the next.
    result.file = writeFile("page.html", pageText(page, blocks));
    return result;
}

QString RenderFixture::writeFile(const QString& name, const std::string& text) {
    if (!m_folder.isValid()) {
        throw BrowserError("cannot create a folder for the pages: " +
                           m_folder.errorString().toStdString());
    }
    const QString path = m_folder.filePath(name);
    QFile file(path);
    // A short write counts as a failure too, and m_lastPage changes only once the whole text is
    // written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size())) {
        throw BrowserError("cannot write " + path.toStdString());
    }
    m_lastPage = path;
    return path;
}

QSize RenderFixture::windowFor(const FragmentPage& page) {
    // A layout of 1000 x 500 gets a window of 1060 x 560.
    return {page.layout.width + windowMargin, page.layout.height + windowMargin};
}

QImage RenderFixture::screenshot(BrowserKind browser, const FragmentPage& page) {
    const QSize window = windowFor(page);
    // Stored before the size check, so that an image of the wrong size is also kept for
    // inspection. The check records a failure without stopping the test, and the image is still
    // returned.
    m_lastScreenshot = makeBrowser(browser)->screenshot(page.file, window);
    if (m_lastScreenshot.size() != window) {
        ADD_FAILURE() << browserName(browser) << " made a screenshot of "
                      << m_lastScreenshot.width() << "x" << m_lastScreenshot.height()
                      << " for a window of " << window.width() << "x" << window.height();
    }
    return m_lastScreenshot;
}

ReportRow RenderFixture::measure(const QImage& screenshot, const FragmentPage& page,
                                 std::size_t index, const quadrino::Picture& expected,
                                 quadrino::ColorValue background, const std::string& conversion,
                                 const std::string& browser, const std::string& mode,
                                 SanitizerKind sanitizer, std::string& firstDifference) {
    // Differences do not fail the test here: the caller judges the returned row and can quote
    // firstDifference, which is "none" when all pixels match. The index must be valid for both the
    // places and the pictures.
    const RegionDifference difference =
        compareRegion(screenshot, page.layout.places[index], expected, background, pageColor);
    firstDifference = difference.samples.empty() ? "none" : difference.samples.front();
    ReportRow row{page.pictures[index].name,
                  conversion,
                  browser,
                  mode,
                  std::string(sanitizerName(sanitizer)),
                  difference.differing,
                  difference.compared};
    sessionReport().push_back(row);
    return row;
}

void RenderFixture::keepForInspection() const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name = QString("%1.%2").arg(info->test_suite_name(), info->name());
    // Parameterised tests have slashes in their names, which would otherwise create nested
    // folders.
    name.replace('/', '_');
    const QString folder = QDir::current().filePath("fidelity-failures/" + name);
    QDir().mkpath(folder);
    // QFile::copy does not overwrite, so a page left by an earlier run has to go first.
    QFile::remove(folder + "/page.html");
    QFile::copy(m_lastPage, folder + "/page.html");
    // The image is null when the test failed before any screenshot was taken.
    if (!m_lastScreenshot.isNull()) {
        m_lastScreenshot.save(folder + "/screenshot.png");
    }
    std::cout << "Page and screenshot kept in " << folder.toStdString() << "\n";
}

} // namespace fidelity
