// SPDX-License-Identifier: GPL-2.0-or-later

// Copying the converted markup from the real window on a real X display (Xvfb, Qt's xcb platform):
// Ctrl+C and the picture's context menu, read back the way another program pastes, through xclip
// asking this process for the clipboard selection while its event loop answers.

#include "tests/support/ModalDriver.h"
#include "tests/window/WindowFixture.h"

#include <csignal>
#include <string_view>

#include <QClipboard>
#include <QEventLoop>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>

namespace {

using windowtests::contentsOf;

const QString itemCaption = QStringLiteral("Копировать HTML");

// What another client gets when it asks for the clipboard in the given target; null when xclip
// fails or the selection holds nothing of that kind. The owner of the selection is this process,
// so the wait runs the event loop: a blocking wait would leave the request unanswered.
QByteArray pasted(const QString& target) {
    QProcess xclip;
    QEventLoop loop;
    QObject::connect(&xclip, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&xclip, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                 QStringLiteral("-t"), target});
    loop.exec();
    if (xclip.state() != QProcess::NotRunning) {
        xclip.kill();
        xclip.waitForFinished();
        return {};
    }
    if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0) {
        return {};
    }
    QByteArray output = xclip.readAllStandardOutput();
    if (output.isNull()) {
        output = QByteArray("");
    }
    return output;
}

// Pixels that give the table runs, a background hole and several colours.
void writePicture(const QString& path, QRgb first) {
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < 3; ++x) {
        image.setPixel(x, 0, first);
    }
    image.setPixel(4, 1, qRgb(0, 0x80, 0x40));
    image.setPixel(1, 2, qRgb(0x12, 0x34, 0x56));
    image.setPixel(2, 2, qRgb(0x12, 0x34, 0x56));
    QVERIFY(image.save(path, "BMP"));
}

} // namespace

class ClipboardTest : public windowtests::WindowFixture {
    Q_OBJECT

private:
    // Something of another program's on the clipboard, to see whether a command replaced it.
    static void putMarker() {
        QGuiApplication::clipboard()->setText(QStringLiteral("marker"));
        QCOMPARE(pasted(QStringLiteral("UTF8_STRING")), QByteArray("marker"));
    }

    // «Конвертировать» pressed, the save dialog given the name (cancelled when it is empty).
    void convert(const QString& saveAs = {}) {
        windowtests::ModalDriver modals({}, windowtests::confirmEvery(saveAs));
        QTest::mouseClick(form()->Button2, Qt::LeftButton);
        QCOMPARE(modals.dialogs(), 1);
        QCOMPARE(modals.boxes(), QStringList());
    }

    void pressCtrlC() {
        activateWindow();
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused != nullptr);
        QTest::keyClick(focused, Qt::Key_C, Qt::ControlModifier);
    }

    // Right-clicks the picture; menu becomes the context menu that came up.
    // Opens the picture's context menu, which must hold one item, «Копировать HTML».
    void openContextMenu(QMenu*& menu, QAction*& item) {
        menu = nullptr;
        item = nullptr;
        activateWindow();
        // A real click through the X server: Qt makes the context menu request out of the mouse
        // press it receives from there, which a press handed to the widget directly would skip.
        const QPoint at = form()->Image1->mapToGlobal(QPoint(1, 1));
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(at.x()),
                       QString::number(at.y()), QStringLiteral("click"), QStringLiteral("3")});
        QVERIFY(xdotool.waitForFinished(10000));
        QCOMPARE(xdotool.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() != nullptr, 5000);
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QCOMPARE(menu->actions().size(), 1);
        item = menu->actions().constFirst();
        QCOMPARE(item->text(), itemCaption);
    }

    // The bytes the last conversion left in the window's buffer.
    QByteArray bufferedMarkup() const {
        const std::string_view text = form()->Memo1->Lines.savedText();
        return QByteArray(text.data(), qsizetype(text.size()));
    }

    // The clipboard as a mail composer (HTML) and a plain-text editor read it.
    void verifyClipboardHolds(const QByteArray& markup) {
        const QByteArray targets = pasted(QStringLiteral("TARGETS"));
        QVERIFY2(targets.contains("text/html"), targets.constData());
        QCOMPARE(pasted(QStringLiteral("text/html")), markup);
        QCOMPARE(pasted(QStringLiteral("text/plain")), markup);
        QCOMPARE(pasted(QStringLiteral("UTF8_STRING")), markup);
    }

private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }

    void init() {
        makeFolder();
        createWindow();
        // Shown on a display with no window manager, the window is not made active on its own.
        form()->show();
        QVERIFY(QTest::qWaitForWindowExposed(form()));
        activateWindow();
    }

    void cleanup() {
        closeWindow();
        removeFolder();
    }

    // Before any conversion there is nothing to copy: Ctrl+C leaves the clipboard alone and the
    // menu's one item is greyed and does nothing when clicked.
    void nothingToCopyBeforeConverting() {
        writePicture(path("first.bmp"), qRgb(255, 0, 0));
        form()->LoadPictureFile(path("first.bmp"));
        putMarker();

        pressCtrlC();
        QCOMPARE(pasted(QStringLiteral("UTF8_STRING")), QByteArray("marker"));

        QMenu* menu = nullptr;
        QAction* item = nullptr;
        openContextMenu(menu, item);
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY(!item->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QTest::qWait(50);
        menu->close();
        QCOMPARE(pasted(QStringLiteral("UTF8_STRING")), QByteArray("marker"));
        QCOMPARE(form()->caption(), QStringLiteral("Конвертор Quadrino"));
    }

    // Ctrl+C puts on the clipboard exactly the bytes the window saved, as HTML and as text.
    void ctrlCCopiesWhatWasSaved() {
        writePicture(path("first.bmp"), qRgb(255, 0, 0));
        form()->LoadPictureFile(path("first.bmp"));
        convert(path("saved.htm"));
        const QByteArray saved = contentsOf(path("saved.htm"));
        QVERIFY(saved.startsWith("<table"));
        QVERIFY(saved.endsWith("</table>\r\n"));

        putMarker();
        pressCtrlC();
        verifyClipboardHolds(saved);
    }

    // The context menu over the picture copies the same, and it stays copied once the menu is gone.
    void contextMenuCopies() {
        writePicture(path("first.bmp"), qRgb(255, 0, 0));
        form()->LoadPictureFile(path("first.bmp"));
        convert(path("saved.htm"));
        putMarker();

        QMenu* menu = nullptr;
        QAction* item = nullptr;
        openContextMenu(menu, item);
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY(item->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QTRY_VERIFY(!menu->isVisible());

        verifyClipboardHolds(contentsOf(path("saved.htm")));
    }

    // A save that fails still leaves a whole conversion to copy; saving and copying are apart.
    void copyingSurvivesAFailedSave() {
        writePicture(path("first.bmp"), qRgb(255, 0, 0));
        form()->LoadPictureFile(path("first.bmp"));
        {
            // The disk is full after a few bytes: with SIGXFSZ ignored, write() stores what fits
            // and fails.
            rlimit unlimited{};
            QCOMPARE(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
            rlimit full = unlimited;
            full.rlim_cur = 16;
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &full), 0);
            windowtests::ModalDriver modals({}, windowtests::confirmEvery(path("saved.htm")));
            QTest::mouseClick(form()->Button2, Qt::LeftButton);
            ::setrlimit(RLIMIT_FSIZE, &unlimited);
            std::signal(SIGXFSZ, oldHandler);
            QCOMPARE(modals.boxes(), QStringList{QStringLiteral("Stream write error.")});
        }
        QVERIFY(form()->caption().startsWith(QStringLiteral("Размер: ")));
        putMarker();
        pressCtrlC();
        verifyClipboardHolds(bufferedMarkup());
    }

    // A new picture makes the last markup stale: copying stops until it is converted, while what
    // was copied before stays on the clipboard, since the clipboard is the user's, not the
    // window's.
    void newPictureStopsCopyingUntilConverted() {
        writePicture(path("first.bmp"), qRgb(255, 0, 0));
        writePicture(path("second.bmp"), qRgb(0, 0, 255));
        form()->LoadPictureFile(path("first.bmp"));
        convert(path("first.htm"));
        pressCtrlC();
        const QByteArray first = contentsOf(path("first.htm"));
        QCOMPARE(pasted(QStringLiteral("text/html")), first);

        form()->LoadPictureFile(path("second.bmp"));
        QVERIFY(!form()->MenuItem1->isEnabled());
        pressCtrlC();
        QCOMPARE(pasted(QStringLiteral("text/html")), first);
        QMenu* menu = nullptr;
        QAction* item = nullptr;
        openContextMenu(menu, item);
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY(!item->isEnabled());
        menu->close();

        convert(path("second.htm"));
        const QByteArray second = contentsOf(path("second.htm"));
        QVERIFY(second != first);
        pressCtrlC();
        verifyClipboardHolds(second);
    }

    // A picture that cannot be loaded leaves the converted one on show, and so copyable.
    void failedLoadKeepsCopying() {
        writePicture(path("first.bmp"), qRgb(255, 0, 0));
        form()->LoadPictureFile(path("first.bmp"));
        convert();
        QVERIFY_THROWS_EXCEPTION(std::exception, form()->LoadPictureFile(path("missing.bmp")));
        QVERIFY(form()->MenuItem1->isEnabled());
        putMarker();
        pressCtrlC();
        QCOMPARE(pasted(QStringLiteral("text/html")), bufferedMarkup());
    }
};

QUADRINO_WINDOW_TEST_MAIN(ClipboardTest)
#include "ClipboardTest.moc"
