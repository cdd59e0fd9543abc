// The way to a mail message, end to end: the real window converts a picture file and copies the
// markup with Ctrl+C; a real, windowed Chromium or Firefox on the same X display pastes it with a
// real Ctrl+V into a contenteditable editor (paste-driver.mjs, through puppeteer-core). What the
// editor then shows must be the picture, pixel for pixel, and its innerHTML must keep every cell.
// That innerHTML then goes through the webmail sanitisers and must still show the picture.
//
// The window owns the clipboard the whole time, and on X11 that means answering each paste
// request from its event loop: the test runs that loop while the browser pastes.

#include "conversion/Picture.h"
#include "pictures/ContainedRendering.h"
#include "platform/Application.h"
#include "tests/fidelity/RegionComparison.h"
#include "tests/fidelity/WrapperPage.h"
#include "tests/window/Modals.h"
#include "window/Unit1.h"

#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The editor's page; no pixel of the picture has this colour, so a hole can never pass for a cell.
constexpr quadrino::ColorValue pageColor = 0xF8E0C8; // #C8E0F8
const char* const sanitizerKinds[] = {"roundcube", "dompurify"};

constexpr int pictureWidth = 37;
constexpr int pictureHeight = 23;

QRgb rgbOf(quadrino::ColorValue color) {
    return qRgb(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// Runs of one colour of every length from 1 up, the runs of one row shifted against the next, and
// plenty of the background colour (palette[0]) to leave holes, alone and in runs.
quadrino::MemoryPicture makePicture() {
    const quadrino::ColorValue palette[] = {0x40C0F0, 0x0000FF, 0x00FF00, 0x804020,
                                            0x000000, 0xFFFFFF, 0x123456};
    quadrino::MemoryPicture picture(pictureWidth, pictureHeight);
    for (int y = 0; y < pictureHeight; ++y) {
        const int runLength = 1 + y % 5;
        for (int x = 0; x < pictureWidth; ++x) {
            const int run = (x + 3 * y) / runLength;
            picture.setPixel(x, y, palette[(run * 3 + y) % std::size(palette)]);
        }
    }
    return picture;
}

std::string readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The start tags of the table, its rows and cells, each as its name and its attributes in a fixed
// order with their values unquoted: what a paste must keep, whatever quoting, tbody or line breaks
// the browser puts in between.
std::vector<std::string> tableTags(const std::string& html) {
    static const std::regex tag(R"(<(table|tr|td)\b([^>]*)>)", std::regex::icase);
    static const std::regex attribute(
        R"re(([a-zA-Z-]+)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re");
    std::vector<std::string> tags;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), tag);
         it != std::sregex_iterator(); ++it) {
        std::map<std::string, std::string> attributes;
        const std::string inside = (*it)[2];
        for (auto a = std::sregex_iterator(inside.begin(), inside.end(), attribute);
             a != std::sregex_iterator(); ++a) {
            std::string name = (*a)[1];
            std::ranges::transform(name, name.begin(),
                                   [](unsigned char c) { return std::tolower(c); });
            std::string value = (*a)[2].matched ? (*a)[2] : (*a)[3].matched ? (*a)[3] : (*a)[4];
            std::ranges::transform(value, value.begin(),
                                   [](unsigned char c) { return std::toupper(c); });
            attributes[name] = value;
        }
        std::string text = (*it)[1];
        std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
        for (const auto& [name, value] : attributes) {
            text += " " + name + "=" + value;
        }
        tags.push_back(text);
    }
    return tags;
}

std::string withoutLineBreakElements(std::string html) {
    return std::regex_replace(html, std::regex(R"(<br\s*/?>)", std::regex::icase), "");
}

// Each browser's output, removed at the end unless a test failed, when it is kept for a look.
std::map<std::string, std::unique_ptr<QTemporaryDir>> sessionFolders;

// What one browser did with the paste, kept for every test of that browser.
struct Session {
    std::string failure; // why there is nothing to judge, when the session itself failed
    std::string markup;  // what the window put on the clipboard
    QString folder;      // the driver's output
    std::string driverLog;
};

class PasteIntoBrowser : public ::testing::TestWithParam<std::string> {
protected:
    static const quadrino::MemoryPicture& picture() {
        static const quadrino::MemoryPicture made = makePicture();
        return made;
    }
    // A pixel of the picture's commonest colour, which the user clicks to make it the background.
    static QPoint backgroundPixel() { return {2, 1}; }
    static quadrino::ColorValue background() {
        return picture().pixel(backgroundPixel().x(), backgroundPixel().y());
    }

    static bool sanitizerAvailable() {
        return QFileInfo(QStringLiteral(QUADRINO_SANITIZER)).isExecutable();
    }

    // The browser's session, run once and shared by the tests of that browser.
    static const Session& session(const std::string& browser) {
        static std::map<std::string, Session> sessions;
        if (!sessions.contains(browser)) {
            sessionFolders[browser] = std::make_unique<QTemporaryDir>();
            sessions[browser] = runSession(browser, *sessionFolders[browser]);
        }
        return sessions[browser];
    }

    // The editor's screenshot against the picture, at the place where the editor's content starts.
    static void expectShowsThePicture(const Session& run, const QString& name) {
        const QJsonObject result =
            QJsonDocument::fromJson(
                QByteArray::fromStdString(readText(run.folder + "/" + name + ".json")))
                .object();
        ASSERT_FALSE(result.isEmpty()) << name.toStdString() << ": no result\n" << run.driverLog;
        ASSERT_FALSE(result.contains("error")) << result["error"].toString().toStdString();
        const QImage screenshot(run.folder + "/" + name + ".png");
        ASSERT_FALSE(screenshot.isNull()) << name.toStdString() << ": no screenshot";
        const QJsonObject place = result["place"].toObject();
        const fidelity::RegionDifference difference =
            fidelity::compareRegion(screenshot, {place["left"].toInt(), place["top"].toInt()},
                                    picture(), background(), pageColor);
        std::string samples;
        for (const std::string& sample : difference.samples) {
            samples += "\n  " + sample;
        }
        EXPECT_EQ(difference.differing, 0)
            << name.toStdString() << ": " << difference.differing << " of " << difference.compared
            << " pixels differ" << samples;
    }

private:
    static Session runSession(const std::string& browser, QTemporaryDir& folder);
};

// The window's part, then the browser's: convert the picture file, copy, and keep answering the
// clipboard while the driver pastes.
Session PasteIntoBrowser::runSession(const std::string& browser, QTemporaryDir& folder) {
    Session run;
    run.folder = folder.path();
    const QString pictureFile = folder.filePath(QStringLiteral("picture.bmp"));
    QImage image(pictureWidth, pictureHeight, QImage::Format_RGB32);
    for (int y = 0; y < pictureHeight; ++y) {
        for (int x = 0; x < pictureWidth; ++x) {
            image.setPixel(x, y, rgbOf(picture().pixel(x, y)));
        }
    }
    if (!image.save(pictureFile, "BMP")) {
        run.failure = "cannot write the picture";
        return run;
    }

    TForm1 form;
    form.show();
    form.activateWindow(); // no window manager on the test's display does it
    if (!QTest::qWaitForWindowActive(&form)) {
        run.failure = "the window never became active";
        return run;
    }
    form.LoadPictureFile(pictureFile);
    // The background is picked the user's way, by clicking a pixel of that colour.
    QTest::mouseClick(form.Image1, Qt::LeftButton, {}, backgroundPixel());
    if (form.Shape1->brushColor() != background()) {
        run.failure = "the click did not pick the background colour";
        return run;
    }
    {
        windowtests::Modals modals({}); // the save dialog is cancelled
        QTest::mouseClick(form.Button2, Qt::LeftButton);
    }
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form)) {
        run.failure = "the window did not come back after the save dialog";
        return run;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    run.markup = std::string(form.Memo1->Lines.savedText());
    // Out of the browsers' way, which open at the top left of the screen.
    const QRect screen = form.screen()->geometry();
    form.move(screen.right() - form.frameGeometry().width(),
              screen.bottom() - form.frameGeometry().height());

    QStringList arguments = {
        QStringLiteral(QUADRINO_PASTE_DRIVER),
        "--browser",
        QString::fromStdString(browser),
        "--executable",
        browser == "chromium" ? QStringLiteral(QUADRINO_CHROMIUM)
                              : QStringLiteral(QUADRINO_FIREFOX),
        "--out",
        folder.path(),
        "--page-color",
        QString::fromStdString(fidelity::cssColor(pageColor)),
        "--editors",
        "native,composer",
    };
    if (sanitizerAvailable()) {
        arguments << "--sanitizer" << QStringLiteral(QUADRINO_SANITIZER) << "--kinds"
                  << "roundcube,dompurify"
                  << "--sanitize-editor"
                  << "composer";
    }
    QProcess driver;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Whatever the browsers write about themselves lands in the test's folder, not in a home.
    environment.insert("HOME", folder.path());
    driver.setProcessEnvironment(environment);
    driver.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    QObject::connect(&driver, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&driver, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(240000, &loop, &QEventLoop::quit);
    driver.start(QStringLiteral(QUADRINO_NODE), arguments);
    loop.exec(); // the window answers the browser's clipboard requests from here
    if (driver.state() != QProcess::NotRunning) {
        driver.kill();
        driver.waitForFinished();
        run.failure = "the paste driver did not finish in time";
    } else if (driver.exitStatus() != QProcess::NormalExit || driver.exitCode() != 0) {
        run.failure = "the paste driver failed";
    }
    run.driverLog = driver.readAll().toStdString();
    return run;
}

TEST_P(PasteIntoBrowser, TheEditorsShowThePicture) {
    const Session& run = session(GetParam());
    ASSERT_TRUE(run.failure.empty()) << run.failure << "\n" << run.driverLog;
    expectShowsThePicture(run, "composer");
    // Gecko's editor gives every empty table cell a <br> when it takes a paste, so each row
    // becomes a line of text tall; the native paste is held to the pixels in Chromium only, and
    // in Firefox to keeping every cell (below).
    if (GetParam() == "chromium") {
        expectShowsThePicture(run, "native");
    } else {
        const QJsonObject result =
            QJsonDocument::fromJson(
                QByteArray::fromStdString(readText(run.folder + "/native.json")))
                .object();
        const QJsonObject place = result["place"].toObject();
        const fidelity::RegionDifference difference = fidelity::compareRegion(
            QImage(run.folder + "/native.png"), {place["left"].toInt(), place["top"].toInt()},
            picture(), background(), pageColor);
        std::printf("Firefox's own paste: %lld of %lld pixels differ\n",
                    static_cast<long long>(difference.differing),
                    static_cast<long long>(difference.compared));
    }
}

TEST_P(PasteIntoBrowser, TheEditorsKeepEveryCell) {
    const Session& run = session(GetParam());
    ASSERT_TRUE(run.failure.empty()) << run.failure << "\n" << run.driverLog;
    const std::vector<std::string> expected = tableTags(run.markup);
    ASSERT_FALSE(expected.empty());
    ASSERT_TRUE(expected.front().starts_with("table "));
    ASSERT_EQ(std::ranges::count(expected, std::string("tr height=1")), pictureHeight);
    for (const char* editor : {"composer", "native"}) {
        std::string pasted = readText(run.folder + "/" + editor + ".html");
        if (GetParam() == "firefox" && std::string_view(editor) == "native") {
            pasted = withoutLineBreakElements(pasted);
        }
        EXPECT_EQ(tableTags(pasted), expected) << editor;
        // Nothing but the table: no text or wrapper the browser made up before or after it.
        const auto first = pasted.find_first_not_of(" \t\r\n");
        const auto last = pasted.find_last_not_of(" \t\r\n");
        ASSERT_NE(first, std::string::npos) << editor << ": nothing pasted";
        EXPECT_EQ(pasted.substr(first, 7), "<table ") << editor;
        EXPECT_EQ(pasted.substr(last - 7, 8), "</table>") << editor;
    }
}

// The sanitisers are someone else's command; without it in the tree there is nothing to run.
TEST_P(PasteIntoBrowser, SanitisedPastesShowThePicture) {
    if (!sanitizerAvailable()) {
        GTEST_SKIP() << "no sanitiser command at " << QUADRINO_SANITIZER;
    }
    const Session& run = session(GetParam());
    ASSERT_TRUE(run.failure.empty()) << run.failure << "\n" << run.driverLog;
    for (const char* kind : sanitizerKinds) {
        SCOPED_TRACE(kind);
        expectShowsThePicture(run, QStringLiteral("composer-") + kind);
    }
}

INSTANTIATE_TEST_SUITE_P(Browsers, PasteIntoBrowser, ::testing::Values("chromium", "firefox"),
                         [](const auto& info) { return info.param; });

} // namespace

int main(int argc, char** argv) {
    platform::TApplication application(argc, argv);
    application.setTitle(QStringLiteral("Quadrino"));
    pictures::setMetafileRendererPath(QStringLiteral(QUADRINO_METAFILE_RENDERER));
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    if (status != 0) {
        for (auto& [browser, folder] : sessionFolders) {
            folder->setAutoRemove(false);
            std::printf("%s's pages, screenshots and markup are kept in %s\n", browser.c_str(),
                        qPrintable(folder->path()));
        }
    }
    return status;
}
