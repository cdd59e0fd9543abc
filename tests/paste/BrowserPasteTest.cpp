// SPDX-License-Identifier: GPL-2.0-or-later

// The way to a mail message, end to end: the real window converts a picture file and copies the
// markup with Ctrl+C; a real, windowed Chromium or Firefox on the same X display pastes it with a
// real Ctrl+V into a contenteditable editor (paste-driver.mjs, through puppeteer-core). What the
// editor then shows must be the picture, pixel for pixel, and its innerHTML must keep every cell.
// That innerHTML then goes through the webmail sanitisers and must still show the picture.
// The same browser then pastes the compact table of another picture the way a user puts it on the
// clipboard from a shell: quadrino-convert --mode compact piped into xclip.
//
// The window owns the clipboard until xclip takes it, and on X11 that means answering each paste
// request from its event loop: the test runs that loop while the browser pastes.

#include "conversion/Picture.h"
#include "pictures/metafile/ContainedRendering.h"
#include "platform/Application.h"
#include "tests/fidelity/RegionComparison.h"
#include "tests/fidelity/WrapperPage.h"
#include "tests/support/ModalDriver.h"
#include "window/Unit1.h"

#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <QClipboard>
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
#include <unistd.h>

namespace {

// The editor's page; no pixel of the picture has this colour, so a hole can never pass for a cell.
constexpr quadrino::ColorValue pageColor = 0xF8E0C8; // #C8E0F8
const char* const sanitizerKinds[] = {"roundcube", "dompurify"};

constexpr int pictureWidth = 37;
constexpr int pictureHeight = 23;

QRgb rgbOf(quadrino::ColorValue color) {
    return qRgb(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

QImage imageOf(const quadrino::MemoryPicture& picture) {
    QImage image(picture.width(), picture.height(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            image.setPixel(x, y, rgbOf(picture.pixel(x, y)));
        }
    }
    return image;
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

// What the compact table merges and leaves out, each where a fault would show: a block that spans
// rows and columns with a hole of the background in it, a bar crossing the band below it, bands of
// identical rows that fold into one tall row, rows whose right end is the background, runs of
// every length shifted from row to row, the background among them, for cells of one pixel, and a
// wall of bricks two pixels wide, laid in bond, whose inner columns no cell spans alone.
constexpr int compactWidth = 48;
constexpr int compactHeight = 31;
constexpr quadrino::ColorValue compactBackground = 0xFFFFFF;

quadrino::MemoryPicture makeCompactPicture() {
    const quadrino::ColorValue palette[] = {compactBackground, 0x2020C0, 0x00A000,
                                            0x804020,          0x000000, 0xC0C000};
    constexpr int wallLeft = 40;
    quadrino::MemoryPicture picture(compactWidth, compactHeight, compactBackground);
    const auto fill = [&](int left, int top, int right, int bottom, quadrino::ColorValue color) {
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                picture.setPixel(x, y, color);
            }
        }
    };
    fill(2, 1, 14, 10, 0x0000C0);        // the block
    fill(6, 4, 9, 6, compactBackground); // its hole
    fill(20, 0, 23, 19, 0x008000);       // the bar, down through the bands
    for (int x = 0; x < 34; ++x) {       // the bands, stripes of one to four columns
        fill(x, 12, x + 1, 18, palette[1 + (x * x / 7) % 5]);
    }
    fill(25, 2, 30, 8, 0x6040A0); // the right end beside it stays the background
    for (int y = 20; y < compactHeight; ++y) {
        const int runLength = 1 + y % 4;
        for (int x = 0; x < wallLeft - (y % 3) * 4; ++x) {
            picture.setPixel(x, y, palette[((x + 2 * y) / runLength + y) % std::size(palette)]);
        }
    }
    for (int y = 0; y < 4; ++y) { // the wall, its courses in colours of their own
        for (int x = wallLeft; x < compactWidth; ++x) {
            const int brick = (x - wallLeft + y % 2) / 2;
            const bool halfBrick = y % 2 == 1 && (x == wallLeft || x == compactWidth - 1);
            picture.setPixel(x, y, halfBrick ? 0x3060A0 : palette[1 + 2 * (y % 2) + brick % 2]);
        }
    }
    return picture;
}

std::string readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The start tags of the table, its columns, rows and cells, each as its name and its attributes in
// a fixed order with their values unquoted: what a paste must keep, whatever quoting, tbody or line
// breaks the browser puts in between.
std::vector<std::string> tableTags(const std::string& html) {
    static const std::regex tag(R"(<(table|col|tr|td)\b([^>]*)>)", std::regex::icase);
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

// What one browser did with the pastes, kept for every test of that browser.
struct Session {
    std::string failure;                        // why there is nothing to judge, when it failed
    std::map<std::string, std::string> markup;  // what each source put on the clipboard
    std::map<std::string, std::string> missing; // why a source could not take the clipboard
    QString folder;                             // the driver's output
    std::string driverLog;
};

// The shell's way to the clipboard, run as a user types it: xclip forks into the background and
// serves the clipboard until another program takes it or it is killed. The pipe runs in a process
// group of its own, which stop() and the destructor kill whole, so that no xclip outlives the test
// however it ends.
class ShellClipboard {
public:
    ShellClipboard() = default;
    ShellClipboard(const ShellClipboard&) = delete;
    ShellClipboard& operator=(const ShellClipboard&) = delete;
    ~ShellClipboard() { stop(); }

    // Pipes the compact table of the picture file into xclip, keeping a copy of what went through
    // the pipe, and serves the window's clipboard until xclip has taken it. Empty when it has,
    // else what went wrong.
    std::string start(const QString& pictureFile, QPoint backgroundPixel, const QString& copy,
                      const QString& log);
    void stop();

private:
    QProcess m_shell;
    pid_t m_group = 0;
};

std::string ShellClipboard::start(const QString& pictureFile, QPoint backgroundPixel,
                                  const QString& copy, const QString& log) {
    m_shell.setChildProcessModifier([] { ::setpgid(0, 0); });
    m_shell.setStandardOutputFile(QProcess::nullDevice());
    m_shell.setStandardErrorFile(log);
    m_shell.start(QStringLiteral("/bin/sh"),
                  {"-c",
                   R"("$0" --mode compact --background-at "$1" "$2" | tee "$3" | )"
                   R"(xclip -selection clipboard -t text/html)",
                   QStringLiteral(QUADRINO_CONVERT),
                   QStringLiteral("%1,%2").arg(backgroundPixel.x()).arg(backgroundPixel.y()),
                   pictureFile, copy});
    if (!m_shell.waitForStarted()) {
        return "the shell did not start";
    }
    m_group = static_cast<pid_t>(m_shell.processId());
    // xclip takes the clipboard once it has read the whole pipe, and the window learns of it from
    // the X server through its event loop, which keeps answering the clipboard until then.
    QClipboard* clipboard = QApplication::clipboard();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (m_shell.state() == QProcess::NotRunning && !clipboard->ownsClipboard()) {
            loop.quit();
        }
    });
    poll.start(20);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    if (m_shell.state() != QProcess::NotRunning) {
        return "the pipe into xclip did not finish in time";
    }
    if (m_shell.exitStatus() != QProcess::NormalExit || m_shell.exitCode() != 0) {
        return "the pipe into xclip failed: " + readText(log);
    }
    if (!readText(copy).starts_with("<table")) {
        return "quadrino-convert wrote no table: " + readText(log);
    }
    if (clipboard->ownsClipboard()) {
        return "xclip never took the clipboard from the window";
    }
    return {};
}

void ShellClipboard::stop() {
    if (m_group > 0) {
        ::kill(-m_group, SIGTERM);
        for (int wait = 0; wait < 50 && ::kill(-m_group, 0) == 0; ++wait) {
            QTest::qWait(20);
        }
        ::kill(-m_group, SIGKILL); // a zombie xclip, or one that ignored the first
        m_group = 0;
    }
    if (m_shell.state() != QProcess::NotRunning) {
        m_shell.kill();
        m_shell.waitForFinished();
    }
}

// Each browser pastes from each source: {browser, source}.
class PasteIntoBrowser : public ::testing::TestWithParam<std::tuple<std::string, std::string>> {
protected:
    static const std::string& browser() { return std::get<0>(GetParam()); }
    static const std::string& source() { return std::get<1>(GetParam()); }

    static const quadrino::MemoryPicture& picture(const std::string& source) {
        static const quadrino::MemoryPicture window = makePicture();
        static const quadrino::MemoryPicture compact = makeCompactPicture();
        return source == "compact" ? compact : window;
    }
    // A pixel of the background colour: the window's user clicks it, the shell names it.
    static QPoint backgroundPixel(const std::string& source) {
        return source == "compact" ? QPoint(0, 0) : QPoint(2, 1);
    }
    static quadrino::ColorValue background(const std::string& source) {
        const QPoint at = backgroundPixel(source);
        return picture(source).pixel(at.x(), at.y());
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

    // The screenshot of what the source's paste became, named NAME after the source, against the
    // source's picture, at the place where the editor's content starts.
    static fidelity::RegionDifference compared(const Session& run, const std::string& source,
                                               const std::string& name) {
        const QString stem = run.folder + "/" + QString::fromStdString(source + "-" + name);
        const QJsonObject result =
            QJsonDocument::fromJson(QByteArray::fromStdString(readText(stem + ".json"))).object();
        fidelity::RegionDifference difference;
        if (result.isEmpty() || result.contains("error")) {
            difference.differing = -1;
            difference.samples.push_back(
                result.isEmpty() ? "no result" : result["error"].toString().toStdString());
            return difference;
        }
        const QJsonObject place = result["place"].toObject();
        return fidelity::compareRegion(QImage(stem + ".png"),
                                       {place["left"].toInt(), place["top"].toInt()},
                                       picture(source), background(source), pageColor);
    }

    static void expectShowsThePicture(const Session& run, const std::string& source,
                                      const std::string& name) {
        const fidelity::RegionDifference difference = compared(run, source, name);
        std::string samples;
        for (const std::string& sample : difference.samples) {
            samples += "\n  " + sample;
        }
        EXPECT_EQ(difference.differing, 0)
            << source << "-" << name << ": " << difference.differing << " of "
            << difference.compared << " pixels differ" << samples;
    }

private:
    static Session runSession(const std::string& browser, QTemporaryDir& folder);
};

// The window's part, then the browser's: convert the picture file, copy, and keep answering the
// clipboard while the driver pastes; when the driver asks for the compact table, the shell's pipe
// into xclip takes the clipboard over.
Session PasteIntoBrowser::runSession(const std::string& browser, QTemporaryDir& folder) {
    Session run;
    run.folder = folder.path();
    const QString pictureFile = folder.filePath(QStringLiteral("picture.bmp"));
    const QString compactPictureFile = folder.filePath(QStringLiteral("compact-picture.png"));
    if (!imageOf(picture("window")).save(pictureFile, "BMP") ||
        !imageOf(picture("compact")).save(compactPictureFile, "PNG")) {
        run.failure = "cannot write the pictures";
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
    QTest::mouseClick(form.Image1, Qt::LeftButton, {}, backgroundPixel("window"));
    if (form.Shape1->brushColor() != background("window")) {
        run.failure = "the click did not pick the background colour";
        return run;
    }
    {
        windowtests::ModalDriver modals(
            {}, windowtests::confirmEvery({})); // the save dialog is cancelled
        QTest::mouseClick(form.Button2, Qt::LeftButton);
    }
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form)) {
        run.failure = "the window did not come back after the save dialog";
        return run;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    run.markup["window"] = std::string(form.Memo1->Lines.savedText());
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
        "--clipboards",
        "window,compact",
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
    ShellClipboard shell;
    // The driver asks for each source's clipboard on its standard output, its progress goes to
    // its standard error; both make up the log.
    QObject::connect(&driver, &QProcess::readyReadStandardError,
                     [&] { run.driverLog += driver.readAllStandardError().toStdString(); });
    QObject::connect(
        &driver, &QProcess::readyReadStandardOutput, &driver,
        [&] {
            while (driver.canReadLine()) {
                const std::string line = driver.readLine().trimmed().toStdString();
                run.driverLog += line + "\n";
                std::string failure = "nothing of that name";
                if (line == "clipboard window") {
                    failure.clear(); // the window has held it since Ctrl+C
                } else if (line == "clipboard compact") {
                    const QString copy = folder.filePath(QStringLiteral("compact-markup.html"));
                    failure = shell.start(compactPictureFile, backgroundPixel("compact"), copy,
                                          folder.filePath(QStringLiteral("compact-pipe.log")));
                    run.markup["compact"] = readText(copy);
                }
                if (!failure.empty()) {
                    run.missing[line.substr(line.find(' ') + 1)] = failure;
                }
                driver.write(failure.empty() ? "ready\n" : "failed\n");
            }
        },
        Qt::QueuedConnection); // start() runs an event loop of its own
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
    shell.stop();
    run.driverLog += driver.readAllStandardError().toStdString();
    QFile log(folder.filePath(QStringLiteral("driver.log")));
    if (log.open(QIODevice::WriteOnly)) {
        log.write(QByteArray::fromStdString(run.driverLog));
    }
    return run;
}

TEST_P(PasteIntoBrowser, TheEditorsShowThePicture) {
    const Session& run = session(browser());
    ASSERT_TRUE(run.failure.empty()) << run.failure << "\n" << run.driverLog;
    ASSERT_FALSE(run.missing.contains(source())) << run.missing.at(source());
    expectShowsThePicture(run, source(), "composer");
    // Gecko's editor gives every empty table cell a <br> when it takes a paste, so each row
    // becomes a line of text tall; the native paste is held to the pixels in Chromium only, and
    // in Firefox to keeping every cell (below).
    if (browser() == "chromium") {
        expectShowsThePicture(run, source(), "native");
    } else {
        const fidelity::RegionDifference difference = compared(run, source(), "native");
        std::printf("Firefox's own paste from %s: %lld of %lld pixels differ\n", source().c_str(),
                    static_cast<long long>(difference.differing),
                    static_cast<long long>(difference.compared));
    }
}

TEST_P(PasteIntoBrowser, TheEditorsKeepEveryCell) {
    const Session& run = session(browser());
    ASSERT_TRUE(run.failure.empty()) << run.failure << "\n" << run.driverLog;
    ASSERT_FALSE(run.missing.contains(source())) << run.missing.at(source());
    const std::string& markup = run.markup.at(source());
    const std::vector<std::string> expected = tableTags(markup);
    ASSERT_FALSE(expected.empty());
    ASSERT_TRUE(expected.front().starts_with("table "));
    if (source() == "window") {
        ASSERT_EQ(std::ranges::count(expected, std::string("tr height=1")), pictureHeight);
    } else {
        // The picture is drawn to give the compact table every shape it has; a table without
        // them would let a paste that loses them pass.
        EXPECT_TRUE(std::regex_search(markup, std::regex(R"(<td[^>]*\browspan=)")));
        EXPECT_TRUE(std::regex_search(markup, std::regex(R"(<td[^>]*\bcolspan=)")));
        EXPECT_TRUE(std::regex_search(markup, std::regex(R"(<col width=)")));
        EXPECT_LT(std::ranges::count_if(
                      expected, [](const std::string& tag) { return tag.starts_with("tr"); }),
                  compactHeight);
    }
    for (const char* editor : {"composer", "native"}) {
        std::string pasted =
            readText(run.folder + "/" + QString::fromStdString(source()) + "-" + editor + ".html");
        if (browser() == "firefox" && std::string_view(editor) == "native") {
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
    const Session& run = session(browser());
    ASSERT_TRUE(run.failure.empty()) << run.failure << "\n" << run.driverLog;
    ASSERT_FALSE(run.missing.contains(source())) << run.missing.at(source());
    for (const char* kind : sanitizerKinds) {
        SCOPED_TRACE(kind);
        expectShowsThePicture(run, source(), std::string("composer-") + kind);
    }
}

// Where the clipboard comes from: the window's Ctrl+C, or the shell's pipe into xclip.
INSTANTIATE_TEST_SUITE_P(
    Browsers, PasteIntoBrowser,
    ::testing::Combine(::testing::Values(std::string("chromium"), std::string("firefox")),
                       ::testing::Values(std::string("window"), std::string("compact"))),
    [](const auto& info) { return std::get<0>(info.param) + "_" + std::get<1>(info.param); });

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
