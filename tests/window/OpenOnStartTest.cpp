// SPDX-License-Identifier: GPL-2.0-or-later

// `quadrino FILE`: the window starts with FILE loaded through openPictureOnStart, which the program
// calls, and a failure shows the very box that loading the same name through «Загрузить» shows,
// over the window.

#include "window/OpenOnStart.h"

#include "tests/support/BmpWriter.h"
#include "tests/support/MetafileWriter.h"
#include "tests/support/ModalDriver.h"
#include "tests/window/WindowFixture.h"

#include <QDir>
#include <QPointer>

using windowtests::confirmEvery;
using windowtests::ModalDriver;

namespace {

QByteArray smallBitmap() {
    pictures::testing::BmpPicture picture;
    picture.width = 4;
    picture.height = 3;
    picture.pixel = [](int x, int y) {
        return static_cast<std::uint32_t>(x * 0x400000 + y * 0x40);
    };
    return pictures::testing::writeBmp(picture);
}

} // namespace

class OpenOnStartTest : public windowtests::WindowFixture {
    Q_OBJECT

private:
    // What came up while the window started.
    struct Started {
        QStringList boxes;
        QList<QPointer<QWidget>> boxOwners;
    };

    // Starts the way the program does with the argument and lets the event loop run until the
    // picture is in or a box has come and gone.
    Started start(const QString& argument) { return start(*form(), argument); }

    Started start(TForm1& form, const QString& argument) {
        ModalDriver modals({}, confirmEvery({}));
        const QSize before = form.Image1->graphic().image.size();
        openPictureOnStart(form, argument);
        // A start that does nothing at all fails the checks that follow.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                return !modals.boxes().isEmpty() || form.Image1->graphic().image.size() != before;
            },
            5000));
        // Room for a second box, which must not come.
        QTest::qWait(50);
        return {modals.boxes(), modals.boxOwners()};
    }

private slots:
    void initTestCase() {
        makeFolder();
        write("small.bmp", smallBitmap());
        write("icon.ico", windowtests::iconFile(qRgb(0, 128, 255)));
        write("shapes.emf", pictures::testing::writeEnhancedMetafile({}));
        write("shapes.wmf", pictures::testing::writePlaceableMetafile({}));
        write("damaged.bmp", smallBitmap().chopped(1));
        write("damaged.ico", "not an icon");
        write("damaged.emf", pictures::testing::writeEnhancedMetafile({}).left(100));
        write("damaged.wmf", pictures::testing::writePlaceableMetafile({}).chopped(6));
        write("notes.txt", "not a picture");
    }

    void init() { openWindow(); }

    void cleanup() {
        closeWindow();
        QDir::setCurrent(QDir::rootPath());
    }

    void startsWithTheFileLoaded_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSize>("size");
        QTest::newRow("bitmap") << "small.bmp" << int(pictures::PictureFormat::Bitmap)
                                << QSize(4, 3);
        QTest::newRow("icon") << "icon.ico" << int(pictures::PictureFormat::Icon) << QSize(16, 16);
        QTest::newRow("enhanced metafile")
            << "shapes.emf" << int(pictures::PictureFormat::Metafile) << QSize(100, 50);
        QTest::newRow("metafile") << "shapes.wmf" << int(pictures::PictureFormat::Metafile)
                                  << QSize(100, 50);
    }

    void startsWithTheFileLoaded() {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QSize, size);
        const Started started = start(path(name));
        QCOMPARE(started.boxes, QStringList());
        QCOMPARE(int(form()->Image1->graphic().format), kind);
        QCOMPARE(form()->Image1->size(), size);
        QCOMPARE(form()->caption(), QStringLiteral("Конвертор Quadrino"));
        // The bitmap's pixels are there for picking, as after «Загрузить».
        if (name == "small.bmp") {
            QTest::mouseClick(form()->Image1, Qt::LeftButton, {}, QPoint(3, 2));
            QCOMPARE(form()->Shape1->brushColor(), form()->Image1->pixel(3, 2));
        }
    }

    void failuresShowTheBoxOfALoadThroughTheDialog_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("unknown extension") << "notes.txt";
        QTest::newRow("missing file") << "absent.bmp";
        QTest::newRow("damaged bitmap") << "damaged.bmp";
        QTest::newRow("damaged icon") << "damaged.ico";
        QTest::newRow("damaged enhanced metafile") << "damaged.emf";
        QTest::newRow("damaged metafile") << "damaged.wmf";
        QTest::newRow("a folder") << ".";
    }

    void failuresShowTheBoxOfALoadThroughTheDialog() {
        QFETCH(QString, name);
        const QString argument = name == "." ? folderPath() : path(name);
        const Started started = start(argument);
        QCOMPARE(started.boxes.size(), 1);
        QCOMPARE(started.boxOwners.value(0), form());
        QVERIFY(form()->isVisible());
        QVERIFY(form()->Image1->graphic().image.isNull());
        QCOMPARE(form()->caption(), QStringLiteral("Конвертор Quadrino"));

        if (name != ".") {
            // The dialog does not accept a folder as a file, so that case has no twin.
            openWindow();
            QCOMPARE(pressLoad(path(name)).boxes, started.boxes);
        }
    }

    void aRelativeNameIsTakenFromTheCurrentFolder() {
        QVERIFY(QDir::setCurrent(folderPath()));
        const Started started = start("absent.bmp");
        openWindow();
        QCOMPARE(started.boxes, pressLoad(path("absent.bmp")).boxes);

        closeWindow();
        openWindow();
        QCOMPARE(start("small.bmp").boxes, QStringList());
        QCOMPARE(form()->Image1->size(), QSize(4, 3));
    }

    void loadingOffersTheStartFileNext() {
        QCOMPARE(start(path("small.bmp")).boxes, QStringList());
        ModalDriver cancelled({}, confirmEvery({}));
        QTest::mouseClick(form()->Button1, Qt::LeftButton);
        QCOMPARE(cancelled.dialogs(), 1);
        QCOMPARE(QDir(cancelled.offeredFolder()), QDir(folderPath()));
        QCOMPARE(cancelled.offeredName(), QStringLiteral("small.bmp"));
        QCOMPARE(form()->Image1->size(), QSize(4, 3));
    }

    // The window manager may not have made the new window active yet when the picture fails to
    // load: the box still comes up over the program's window rather than apart from it.
    void theBoxComesUpOverTheMainFormWhenNoWindowIsActive() {
        closeWindow();
        auto* main = platform::TApplication::instance()->createForm<TForm1>();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        QApplication::setActiveWindow(nullptr);
        QCOMPARE(QApplication::activeWindow(), nullptr);
        const Started started = start(*main, path("damaged.bmp"));
        QCOMPARE(started.boxes.size(), 1);
        QCOMPARE(started.boxOwners.value(0), main);
        main->hide();
    }
};

QUADRINO_WINDOW_TEST_MAIN(OpenOnStartTest)
#include "OpenOnStartTest.moc"
