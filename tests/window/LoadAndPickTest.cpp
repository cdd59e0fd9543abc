// SPDX-License-Identifier: GPL-2.0-or-later

// "Загрузить" and clicks on the picture, driven in the real window: the real open dialog gets the
// file name typed in, failures come up in the real error box, and clicks land where the user's
// would.

#include "pictures/ColorValueOf.h"
#include "pictures/ImageRows.h"
#include "pictures/metafile/ContainedRendering.h"
#include "platform/ErrorBox.h"
#include "platform/Exception.h"
#include "tests/support/BmpWriter.h"
#include "tests/support/MetafileWriter.h"
#include "tests/support/ModalDriver.h"
#include "tests/window/WindowFixture.h"

#include <chrono>
#include <vector>

#include <QScrollArea>
#include <QScrollBar>

namespace {

using pictures::testing::BmpPicture;
using pictures::testing::MetafileShapes;
using pictures::testing::writeBmp;
using windowtests::confirmEvery;
using windowtests::ModalDriver;

// The test bitmap: 4 x 3 pixels, every one a different colour.
constexpr std::uint32_t smallColors[3][4] = {
    {0xFF0000, 0x00FF00, 0x0000FF, 0x123456},
    {0xFFFFFF, 0x000000, 0x808080, 0xABCDEF},
    {0x010203, 0xFEFDFC, 0x7F0080, 0x00FFFF},
};

// The colour value of a pixel stored as 0xRRGGBB in the test bitmaps.
quadrino::ColorValue valueOf(std::uint32_t rrggbb) {
    // Takes the three bytes apart, so 0x123456 becomes red 0x12, green 0x34 and blue 0x56, and
    // lets colorValueOf build the value. The tests thus need not know the byte order of a
    // ColorValue.
    return pictures::colorValueOf(qRgb((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF));
}

// The large bitmap's pixels: each position has its own colour.
std::uint32_t largeColor(int x, int y) {
    // Red and green hold the low bytes of x and y, blue holds what is left of both: x >> 8 in its
    // upper four bits, y >> 8 in its lower four. For (900, 600), that is 0x384 and 0x258, the
    // colour is 0x845832. Colours stay unique while both coordinates are below 4096, which covers
    // the 1000 x 700 bitmap.
    return static_cast<std::uint32_t>((x & 0xFF) << 16 | (y & 0xFF) << 8 | (x >> 8) << 4 | y >> 8);
}

} // namespace

// Each test row gets a fresh folder of sample pictures and a fresh window. Tests load through the
// fixture's pressLoad and pick through click. Both report the texts of the error boxes that came
// up, so comparing with an empty QStringList is the check that a step succeeded.
class LoadAndPickTest : public windowtests::WindowFixture {
    Q_OBJECT

private:
    // Clicks the picture at a position of its own; returns the error boxes shown.
    QStringList click(QPoint at, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = {}) {
        // A driver of its own for every click, in place before the mouse event because an error
        // box would come up during it. The list returned therefore belongs to this click alone.
        ModalDriver modals({}, confirmEvery({}));
        QTest::mouseClick(form()->Image1, button, modifiers, at);
        return modals.boxes();
    }

private slots:
    // Set once before the first test. Loading a metafile runs this separate program, and the
    // faulty renderer test swaps it for a while.
    void initTestCase() { pictures::setMetafileRendererPath(windowtests::builtMetafileRenderer()); }

    void init() {
        makeFolder();
        BmpPicture small;
        small.width = 4;
        small.height = 3;
        // The array is indexed by row first, so x and y change places here.
        small.pixel = [](int x, int y) { return smallColors[y][x]; };
        write("small.bmp", writeBmp(small));
        BmpPicture large;
        // Far larger than the visible area, so that the scroll bars have a range to move in.
        large.width = 1000;
        large.height = 700;
        large.pixel = largeColor;
        write("large.bmp", writeBmp(large));
        write("icon.ico", windowtests::iconFile(qRgb(0, 128, 255)));
        write("shapes.emf", pictures::testing::writeEnhancedMetafile({}));
        write("shapes.wmf", pictures::testing::writePlaceableMetafile({}));
        // The damaged files keep their proper extensions, so loading gets past the extension check
        // and fails on the contents. The bitmap lacks just its last byte, the placeable metafile
        // its last six, the enhanced one is cut to its first 100 bytes, and the icon is plain
        // text.
        write("damaged.bmp", writeBmp(small).chopped(1));
        write("damaged.ico", "not an icon");
        write("damaged.emf", pictures::testing::writeEnhancedMetafile({}).left(100));
        write("damaged.wmf", pictures::testing::writePlaceableMetafile({}).chopped(6));
        write("notes.txt", "not a picture");

        openWindow();
    }

    void cleanup() {
        // A failed check in aFaultyRendererShowsTheErrorAndChangesNothing returns before that test
        // puts the working renderer back. Resetting it here keeps the later metafile tests from
        // failing along with it.
        pictures::setMetafileRendererPath(windowtests::builtMetafileRenderer());
        closeWindow();
        removeFolder();
    }

    void loadsEachKindAtItsSize_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSize>("size");
        QTest::newRow("bitmap") << "small.bmp" << int(pictures::PictureFormat::Bitmap)
                                << QSize(4, 3);
        QTest::newRow("upper-case extension")
            << "SMALL.BMP" << int(pictures::PictureFormat::Bitmap) << QSize(4, 3);
        QTest::newRow("icon") << "icon.ico" << int(pictures::PictureFormat::Icon) << QSize(16, 16);
        QTest::newRow("enhanced metafile")
            << "shapes.emf" << int(pictures::PictureFormat::Metafile) << QSize(100, 50);
        QTest::newRow("metafile") << "shapes.wmf" << int(pictures::PictureFormat::Metafile)
                                  << QSize(100, 50);
    }

    void loadsEachKindAtItsSize() {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QSize, size);
        // init writes the lower-case name only, and where file names are case-sensitive the
        // upper-case one needs a file of its own.
        if (name == "SMALL.BMP") {
            QVERIFY(QFile::copy(path("small.bmp"), path(name)));
        }
        const Shown shown = pressLoad(path(name));
        QCOMPARE(shown.boxes, QStringList());
        QCOMPARE(shown.dialogs, 1);
        // Compared as int because the data column holds the format as an int.
        QCOMPARE(int(form()->Image1->graphic().format), kind);
        // The control takes the size of the picture, and the decoded image must have that same
        // size: nothing is stretched or cropped.
        QCOMPARE(form()->Image1->size(), size);
        QCOMPARE(form()->Image1->graphic().image.size(), size);
        // Shown unscaled at the designed top-left corner, whatever the picture.
        QCOMPARE(form()->Image1->pos(), QPoint(form()->scaled()(148), 0));
    }

    // The larger picture comes first, so the control has to shrink and not only grow. Pixel (3,
    // 0), the last of the top row, then proves that the contents were exchanged too.
    void loadingASecondPictureReplacesTheFirst() {
        QCOMPARE(pressLoad(path("large.bmp")).boxes, QStringList());
        QCOMPARE(form()->Image1->size(), QSize(1000, 700));
        QCOMPARE(pressLoad(path("small.bmp")).boxes, QStringList());
        QCOMPARE(form()->Image1->size(), QSize(4, 3));
        QCOMPARE(form()->Image1->pixel(3, 0), valueOf(0x123456));
    }

    void cancellingTheDialogChangesNothing() {
        QCOMPARE(pressLoad(path("small.bmp")).boxes, QStringList());
        const QImage before = form()->Image1->graphic().image;
        // The empty name makes the driver leave the dialog without choosing a file. The count of
        // one dialog below shows that it did open.
        const Shown shown = pressLoad(QString());
        QCOMPARE(shown.boxes, QStringList());
        QCOMPARE(shown.dialogs, 1);
        QCOMPARE(form()->Image1->graphic().image, before);
    }

    void failuresShowTheirMessageAndChangeNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown extension") << "notes.txt"
                                           << "Unknown picture file extension (.txt)";
        // No file of this name exists in the folder, yet the message is about the extension: it is
        // checked before the file is opened, and quoted in the letters the user typed.
        QTest::newRow("extension as typed") << "notes.TxT"
                                            << "Unknown picture file extension (.TxT)";
        // %1 stands for the full path, which is known only once the test folder exists and is
        // filled in by the test function.
        QTest::newRow("missing file") << "absent.bmp"
                                      << "Cannot open file \"%1\". No such file or directory";
        QTest::newRow("damaged bitmap") << "damaged.bmp"
                                        << "Bitmap image is not valid";
        QTest::newRow("damaged icon") << "damaged.ico"
                                      << "Icon image is not valid";
        QTest::newRow("damaged enhanced metafile") << "damaged.emf"
                                                   << "Metafile is not valid";
        QTest::newRow("damaged metafile") << "damaged.wmf"
                                          << "Metafile is not valid";
    }

    void failuresShowTheirMessageAndChangeNothing() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QCOMPARE(pressLoad(path("small.bmp")).boxes, QStringList());
        // Gives the window a state worth losing: pixel (3, 1) sets the swatch to 0xABCDEF. A
        // failed load that touched the picture or the colour would show in the comparisons below.
        QCOMPARE(click(QPoint(3, 1)), QStringList());
        const QImage before = form()->Image1->graphic().image;
        const quadrino::ColorValue background = form()->Shape1->brushColor();
        QCOMPARE(background, valueOf(0xABCDEF));

        const QStringList boxes = pressLoad(path(name)).boxes;
        // errorBoxText applies the full stop rule, so the table can list the bare messages:
        // "Bitmap image is not valid" gains a stop, "(.txt)" does not. A message without %1 passes
        // through arg unchanged.
        const QString expected = platform::errorBoxText(message.arg(path(name)));
        QCOMPARE(boxes, QStringList{expected});
        QCOMPARE(form()->Image1->size(), QSize(4, 3));
        QCOMPARE(form()->Image1->graphic().image, before);
        QCOMPARE(form()->Shape1->brushColor(), background);
        QCOMPARE(form()->caption(), QStringLiteral("Конвертор Quadrino"));

        // The window stays usable: the next load works.
        QCOMPARE(pressLoad(path("shapes.wmf")).boxes, QStringList());
        QCOMPARE(form()->Image1->size(), QSize(100, 50));
    }

    // One renderer aborts and the other sleeps past its time limit. To the user both must look
    // like a damaged metafile.
    void aFaultyRendererShowsTheErrorAndChangesNothing_data() {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<QString>("name");
        QTest::newRow("crash") << QUADRINO_RENDERER_THAT_ABORTS << "shapes.emf";
        QTest::newRow("hang") << QUADRINO_RENDERER_THAT_SLEEPS << "shapes.wmf";
    }

    void aFaultyRendererShowsTheErrorAndChangesNothing() {
        QFETCH(QString, renderer);
        QFETCH(QString, name);
        QCOMPARE(pressLoad(path("small.bmp")).boxes, QStringList());
        QCOMPARE(click(QPoint(3, 1)), QStringList());
        const QImage before = form()->Image1->graphic().image;

        pictures::setMetafileRendererPath(renderer);
        // A steady clock, so that setting the system time during the test cannot distort the
        // measurement.
        const auto start = std::chrono::steady_clock::now();
        QCOMPARE(pressLoad(path(name)).boxes,
                 QStringList{platform::errorBoxText("Metafile is not valid")});
        const auto took = std::chrono::steady_clock::now() - start;
        // The renderer's five-second limit, once for the dialog's preview of the file and once
        // for the load, with room for a busy machine: a hang ends, it does not last.
        QVERIFY(took < std::chrono::seconds(20));
        QCOMPARE(form()->Image1->size(), QSize(4, 3));
        QCOMPARE(form()->Image1->graphic().image, before);
        // The format is checked besides the pixels: a half-finished load that changed only the
        // kind would make later clicks on the bitmap fail.
        QCOMPARE(int(form()->Image1->graphic().format), int(pictures::PictureFormat::Bitmap));
        QCOMPARE(form()->Shape1->brushColor(), valueOf(0xABCDEF));

        // With a working renderer again, the same file loads.
        pictures::setMetafileRendererPath(windowtests::builtMetafileRenderer());
        // The same file name as before, which shows that the failure was not remembered for it.
        QCOMPARE(pressLoad(path(name)).boxes, QStringList());
        QCOMPARE(form()->Image1->size(), QSize(100, 50));
    }

    // Button and modifiers travel as int, which can also hold a combination such as control with
    // alt, and are cast back for the click. Each position has a different colour, so a wrong row
    // or column is noticed.
    void clickTakesThePixelWhateverButtonAndModifiers_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QPoint>("at");
        // Not (0, 0): QTest clicks a null point at the widget's centre.
        QTest::newRow("left") << int(Qt::LeftButton) << int(Qt::NoModifier) << QPoint(0, 2);
        QTest::newRow("right") << int(Qt::RightButton) << int(Qt::NoModifier) << QPoint(3, 0);
        QTest::newRow("middle with shift")
            << int(Qt::MiddleButton) << int(Qt::ShiftModifier) << QPoint(2, 1);
        QTest::newRow("left with control and alt")
            << int(Qt::LeftButton) << int(Qt::ControlModifier | Qt::AltModifier) << QPoint(3, 2);
    }

    void clickTakesThePixelWhateverButtonAndModifiers() {
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(QPoint, at);
        QCOMPARE(pressLoad(path("small.bmp")).boxes, QStringList());
        QCOMPARE(click(at, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers)),
                 QStringList());
        // Row first again: the click at (3, 0) must give smallColors[0][3], which is 0x123456.
        QCOMPARE(form()->Shape1->brushColor(), valueOf(smallColors[at.y()][at.x()]));
    }

    void theSecondClickWins() {
        QCOMPARE(pressLoad(path("small.bmp")).boxes, QStringList());
        QCOMPARE(click(QPoint(1, 0)), QStringList());
        QCOMPARE(click(QPoint(2, 2)), QStringList());
        QCOMPARE(form()->Shape1->brushColor(), valueOf(0x7F0080));
        // The swatch shows it: its inside is painted in the picked colour.
        const QImage swatch = form()->Shape1->grab().toImage();
        // The middle is sampled to keep clear of the outline. The image's own width and height are
        // used, not the widget's, because a grab on a scaled screen has more pixels than the
        // widget has units.
        QCOMPARE(pictures::colorValueOf(swatch.pixel(swatch.width() / 2, swatch.height() / 2)),
                 valueOf(0x7F0080));
    }

    void clickOnAScrolledPictureTakesThePixelUnderThePointer() {
        QCOMPARE(pressLoad(path("large.bmp")).boxes, QStringList());
        QScrollArea* area = form()->scrollArea();
        // The scroll ranges are set when the layout catches up with the new picture size, which
        // may need a few turns of the event loop. Without the wait, the maximum used below could
        // still be 0.
        QTRY_VERIFY(area->horizontalScrollBar()->maximum() > 0);
        QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
        area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QVERIFY(area->horizontalScrollBar()->value() > 0);

        // A point near the bottom-right of what the window shows, found the way a real click is:
        // the widget under it, in that widget's coordinates.
        QWidget* viewport = area->viewport();
        const QPoint inViewport(viewport->width() - 20, viewport->height() - 15);
        QWidget* target = viewport->childAt(inViewport);
        QCOMPARE(target, static_cast<QWidget*>(form()->Image1));
        const QPoint local = target->mapFrom(viewport, inViewport);
        // Independently: the client area is shifted by the scroll bars' values.
        const QPoint expected(
            inViewport.x() + area->horizontalScrollBar()->value() - form()->Image1->x(),
            inViewport.y() + area->verticalScrollBar()->value() - form()->Image1->y());
        QCOMPARE(local, expected);
        // Guards the test itself: the point must lie well away from the picture's origin. Beyond
        // 255 both coordinates also reach into the blue byte of largeColor, so being off by 256
        // gives another colour.
        QVERIFY(expected.x() > 500 && expected.y() > 300);

        // The click goes to the widget found under the pointer instead of through click(), so it
        // needs its own driver to collect boxes.
        ModalDriver modals({}, confirmEvery({}));
        QTest::mouseClick(target, Qt::LeftButton, {}, local);
        QCOMPARE(modals.boxes(), QStringList());
        QCOMPARE(form()->Shape1->brushColor(), valueOf(largeColor(expected.x(), expected.y())));
    }

    void clickBeforeAnyLoadMakesAWhiteBitmap() {
        // Any colour but white, so that the white expected after the click can only come from the
        // pick.
        form()->Shape1->setBrushColor(0x123456);
        const QSize area = form()->Image1->size();
        // There is no image yet: the click itself has to create one, as large as the control is at
        // that moment, and then read its pixel.
        QVERIFY(form()->Image1->graphic().image.isNull());
        QCOMPARE(click(QPoint(5, 5)), QStringList());
        // White can be written directly, as its three bytes are equal in whatever order they are
        // stored.
        QCOMPARE(form()->Shape1->brushColor(), quadrino::ColorValue{0xFFFFFF});
        const pictures::DecodedPicture& graphic = form()->Image1->graphic();
        QCOMPARE(int(graphic.format), int(pictures::PictureFormat::Bitmap));
        QCOMPARE(graphic.image.size(), area);
        QCOMPARE(form()->Image1->size(), area);
        QCOMPARE(graphic.image.pixel(0, 0), qRgb(255, 255, 255));
        QCOMPARE(graphic.image.pixel(area.width() - 1, area.height() - 1), qRgb(255, 255, 255));
    }

    void clickOnAnIconOrMetafileFailsAndKeepsTheColour_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("icon") << "icon.ico";
        QTest::newRow("enhanced metafile") << "shapes.emf";
        QTest::newRow("metafile") << "shapes.wmf";
    }

    void clickOnAnIconOrMetafileFailsAndKeepsTheColour() {
        QFETCH(QString, name);
        QCOMPARE(pressLoad(path("small.bmp")).boxes, QStringList());
        QCOMPARE(click(QPoint(1, 0)), QStringList());
        // Loading these kinds succeeds; it is only the pick that fails. The colour picked from the
        // bitmap before, 0x00FF00, has to survive both steps.
        QCOMPARE(pressLoad(path(name)).boxes, QStringList());
        // (12, 12) lies inside the 16 x 16 icon as well as the 100 x 50 metafiles, so the click
        // hits the picture in each row.
        QCOMPARE(click(QPoint(12, 12)), QStringList{platform::errorBoxText(
                                            "Can only modify an image if it contains a bitmap")});
        QCOMPARE(form()->Shape1->brushColor(), valueOf(0x00FF00));
    }

    // What the conversions read: Image1's size and whole rows of colour values.
    void conversionsReadRowsOfTheLoadedBitmap() {
        QCOMPARE(pressLoad(path("small.bmp")).boxes, QStringList());
        const pictures::ImageRows picture = form()->Image1->rows();
        QCOMPARE(picture.width(), 4);
        QCOMPARE(picture.height(), 3);
        for (int y = 0; y < 3; ++y) {
            // readRow fills a whole row, so the buffer needs room for as many values as the
            // picture is wide.
            quadrino::ColorValue row[4] = {};
            picture.readRow(y, row);
            for (int x = 0; x < 4; ++x) {
                QCOMPARE(row[x], valueOf(smallColors[y][x]));
            }
        }
    }

    void conversionsReadAWhiteBitmapBeforeAnyLoad() {
        const QSize area = form()->Image1->size();
        const pictures::ImageRows picture = form()->Image1->rows();
        QCOMPARE(QSize(picture.width(), picture.height()), area);
        // Filled with 0, which is not white, so a row that was left unwritten would be caught.
        std::vector<quadrino::ColorValue> row(static_cast<std::size_t>(area.width()), 0);
        picture.readRow(area.height() - 1, row.data());
        QCOMPARE(row, std::vector<quadrino::ColorValue>(row.size(), 0xFFFFFF));
        // Asking for the rows has the same effect as a click before any load: the control now
        // holds a bitmap.
        QCOMPARE(int(form()->Image1->graphic().format), int(pictures::PictureFormat::Bitmap));
    }

    void conversionsCannotReadAnIcon() {
        QCOMPARE(pressLoad(path("icon.ico")).boxes, QStringList());
        // Obtaining the rows of an icon is expected to work, which is why it stands outside the
        // try block. The refusal comes with the first readRow.
        const pictures::ImageRows picture = form()->Image1->rows();
        std::vector<quadrino::ColorValue> row(16);
        try {
            picture.readRow(0, row.data());
            // Reports by returning, not by throwing, so the handler below cannot swallow it.
            QFAIL("an icon's row was read");
        } catch (const platform::Exception& error) {
            // The exception's own text, without the full stop that the error box would add.
            QCOMPARE(QString(error.what()),
                     QString("Can only modify an image if it contains a bitmap"));
        }
    }
};

QUADRINO_WINDOW_TEST_MAIN(LoadAndPickTest)

#include "LoadAndPickTest.moc"
