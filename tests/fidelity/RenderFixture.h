// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/OutputBuffer.h"
#include "tests/fidelity/FidelityReport.h"
#include "tests/fidelity/HeadlessBrowser.h"
#include "tests/fidelity/PageLayout.h"
#include "tests/fidelity/Sanitizer.h"
#include "tests/fidelity/TestPictures.h"
#include "tests/fidelity/WrapperPage.h"

#include <functional>
#include <string>
#include <vector>

#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fidelity {

// Writes one picture's fragment into the buffer; index tells the pictures of a page apart.
using Conversion = std::function<void(const TestPicture&, int index, quadrino::OutputBuffer&)>;

// One page holding every picture's fragment at a known place.
struct FragmentPage {
    std::vector<TestPicture> pictures;
    PageLayout layout;
    QString file;
};

// Builds pages of fragments in a private folder, has browsers render them, measures the result
// and, when a test fails, keeps the page and its screenshot under fidelity-failures/ in the
// working folder so that they can be opened by hand.
class RenderFixture : public ::testing::Test {
protected:
    void TearDown() override;

    // Each fragment goes through the sanitiser, all of them in one run, and the page shows what
    // the webmail would show.
    FragmentPage writePage(std::vector<TestPicture> pictures, const Conversion& convert,
                           const WrapperPage& page, SanitizerKind sanitizer = SanitizerKind::None);
    // Writes a page of the caller's own into the private folder; returns its path.
    QString writeFile(const QString& name, const std::string& text);
    // The window exceeds the page on both axes: a headless window crops what lies beyond it.
    static QSize windowFor(const FragmentPage& page);
    QImage screenshot(BrowserKind browser, const FragmentPage& page);

    // Compares the picture at index with the screenshot and adds the outcome to the report.
    ReportRow measure(const QImage& screenshot, const FragmentPage& page, std::size_t index,
                      const quadrino::Picture& expected, quadrino::ColorValue background,
                      const std::string& conversion, const std::string& browser,
                      const std::string& mode, SanitizerKind sanitizer,
                      std::string& firstDifference);

private:
    void keepForInspection() const;

    QTemporaryDir m_folder;
    QString m_lastPage;
    QImage m_lastScreenshot;
};

// "Chromium", "Firefox", "WebKit": the browser in test names.
std::string browserTitle(BrowserKind browser);
// The same in lower case: the browser in reports and messages.
std::string browserName(BrowserKind browser);

} // namespace fidelity
