// SPDX-License-Identifier: GPL-2.0-or-later

// The main window as laid out: every control, the minimum size, the focus cycle and scrolling.

#include "tests/window/WindowFixture.h"

#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Builds the main window afresh for each test and compares it with a table of what it should
// contain. The table gives each control's name, kind, position and size at the designed font,
// caption and visibility, and the form's own scaler turns those figures into the geometry expected
// on the running system. Tests that depend on pixels, keyboard focus, resizing or scroll bars show
// the window first; the others inspect the widget tree as it was created. The scrolling tests also
// put in pictures of chosen sizes and let queued events run before they read the result.
enum class Kind { Image, Bevel, Shape, Label, Button, Memo, CheckBox };

struct Expected {
    // Serves both as the object name the control is looked up by and as the name of its data row,
    // so it has to be unique within the table.
    const char* name;
    Kind kind;
    // Left, top, width and height in unscaled pixels, relative to the client area. Compare against
    // it only after passing it through scaled().
    QRect designed;
    // UTF-8 bytes, because some captions are Cyrillic; convert with QString::fromUtf8, not
    // fromLatin1.
    const char* caption;
    bool shown;
};

// The window's controls as the product defines them, in creation order.
const Expected expectedControls[] = {
    {"Image1", Kind::Image, {148, 0, 24, 25}, "", true},
    {"Bevel1", Kind::Bevel, {144, 0, 3, 198}, "", true},
    {"Bevel2", Kind::Bevel, {0, 197, 146, 2}, "", true},
    {"Shape1", Kind::Shape, {32, 102, 105, 89}, "", true},
    {"Label1", Kind::Label, {0, 104, 26, 13}, "Фон:", true},
    {"Button1", Kind::Button, {0, 0, 142, 25}, "Загрузить", true},
    {"Memo1", Kind::Memo, {160, 24, 2000, 25}, "", false},
    {"Button2", Kind::Button, {0, 24, 142, 25}, "Конвертировать", true},
    {"CheckBox1", Kind::CheckBox, {0, 56, 142, 17}, "Вертикаль", true},
    {"CheckBox2", Kind::CheckBox, {184, 0, 142, 17}, "Горизонталь", false},
    {"Button3", Kind::Button, {240, 48, 105, 25}, "CSS Конверт", false},
    {"CheckBox3", Kind::CheckBox, {0, 80, 142, 17}, "Горизонталь", true},
    {"Button4", Kind::Button, {0, 160, 142, 25}, "Конвертировать", false},
};

// The cast also accepts a class derived from the expected one, and a null control gives false for
// every kind. A new enumerator needs its own case here, or it falls through to the final false.
bool isKind(QWidget* control, Kind kind) {
    switch (kind) {
    case Kind::Image:
        return dynamic_cast<platform::TImage*>(control) != nullptr;
    case Kind::Bevel:
        return dynamic_cast<platform::TBevel*>(control) != nullptr;
    case Kind::Shape:
        return dynamic_cast<platform::TShape*>(control) != nullptr;
    case Kind::Label:
        return dynamic_cast<platform::TLabel*>(control) != nullptr;
    case Kind::Button:
        return dynamic_cast<platform::TButton*>(control) != nullptr;
    case Kind::Memo:
        return dynamic_cast<platform::TMemo*>(control) != nullptr;
    case Kind::CheckBox:
        return dynamic_cast<platform::TCheckBox*>(control) != nullptr;
    }
    return false;
}

// Check boxes and push buttons are both read through QAbstractButton.
QString captionOf(QWidget* control) {
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        return button->text();
    }
    if (auto* label = qobject_cast<QLabel*>(control)) {
        return label->text();
    }
    // Controls of other types give a null string, which compares equal to the empty caption in the
    // table.
    return {};
}

pictures::DecodedPicture pictureOfSize(int width, int height) {
    pictures::DecodedPicture graphic;
    graphic.image = QImage(width, height, QImage::Format_RGB32);
    // A QImage made from a size has uninitialised pixels, so it is filled to give the picture
    // defined content.
    graphic.image.fill(Qt::red);
    return graphic;
}

} // namespace

// Qt Test runs the private slots as tests and pairs each one with the slot of the same name ending
// in _data. Helpers therefore stay in the plain private section, where they are not run as tests.
class MainWindowTest : public windowtests::WindowFixture {
    Q_OBJECT

private:
    // Each of the four numbers is rounded separately, so a right edge is the rounded left plus the
    // rounded width, not the rounded right edge. At 12/13, a control at 32 and 105 wide becomes 30
    // and 97, ending at 127, while scaling 137 directly would give 126.
    QRect scaled(const QRect& designed) const {
        const platform::Scaler& scale = form()->scaled();
        return {scale(designed.x()), scale(designed.y()), scale(designed.width()),
                scale(designed.height())};
    }

    // Lets the scroll area and the window react to what was just changed.
    static void settle() {
        // Handling one event can post another, for instance a resize that leads to a new layout,
        // so a single pass may stop too early. The loop only drains what is queued; it does not
        // wait for timers.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

private slots:
    // Runs before every test and before every data row, so no row sees a picture, size or check
    // mark left by the one before it. cleanup() runs equally often, also after a failure.
    void init() { createWindow(); }
    void cleanup() { closeWindow(); }

    // The column holds an index because a struct column would need Expected to be registered as a
    // metatype.
    void everyControlAsLaidOut_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(expectedControls)); ++i) {
            QTest::newRow(expectedControls[i].name) << i;
        }
    }

    void everyControlAsLaidOut() {
        QFETCH(int, index);
        const Expected& expected = expectedControls[index];
        auto* control = form()->findChild<QWidget*>(expected.name);
        QVERIFY2(control != nullptr, expected.name);
        QVERIFY(isKind(control, expected.kind));
        QCOMPARE(control->parentWidget(), form()->clientArea());
        QRect geometry = scaled(expected.designed);
        // Only the scaled position is kept for a label. The designed 26 by 13 is replaced by the
        // measured text, since a real font's advance need not match a proportionally scaled width.
        if (expected.kind == Kind::Label) {
            // A label takes its text's size.
            const QFontMetrics metrics(control->font());
            geometry.setSize({metrics.horizontalAdvance(QString::fromUtf8(expected.caption)),
                              metrics.ascent() + metrics.descent()});
        }
        QCOMPARE(control->geometry(), geometry);
        QCOMPARE(captionOf(control), QString::fromUtf8(expected.caption));
        // isHidden() reflects the control's own state, so this works even while the window is not
        // on screen. isVisible() would also depend on every parent being shown.
        QCOMPARE(!control->isHidden(), expected.shown);
    }

    // Qt keeps children in creation order unless one is raised or lowered, and the same list is
    // the stacking order. Reordering the controls therefore also changes which one lies on top
    // where they overlap.
    void controlsAreCreatedInLayoutOrder() {
        QStringList created;
        for (QWidget* control :
             form()->clientArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            created << control->objectName();
        }
        QStringList expected;
        for (const Expected& control : expectedControls) {
            expected << control.name;
        }
        QCOMPARE(created, expected);
    }

    // Checks that each public pointer leads to the object bearing its name, which catches two
    // fields of the same type being swapped. The list is held as QObject pointers because it
    // includes the two dialogs, which are not in the table of controls.
    void publishedFieldsAreTheLaidOutComponents() {
        const std::pair<QObject*, const char*> fields[] = {
            {form()->Image1, "Image1"},
            {form()->Button1, "Button1"},
            {form()->Memo1, "Memo1"},
            {form()->OpenPictureDialog1, "OpenPictureDialog1"},
            {form()->Button2, "Button2"},
            {form()->CheckBox1, "CheckBox1"},
            {form()->CheckBox2, "CheckBox2"},
            {form()->Button3, "Button3"},
            {form()->SaveDialog1, "SaveDialog1"},
            {form()->Bevel1, "Bevel1"},
            {form()->Bevel2, "Bevel2"},
            {form()->CheckBox3, "CheckBox3"},
            {form()->Shape1, "Shape1"},
            {form()->Label1, "Label1"},
            {form()->Button4, "Button4"},
        };
        for (const auto& [field, name] : fields) {
            QVERIFY2(field != nullptr, name);
            QCOMPARE(field->objectName(), QString::fromLatin1(name));
        }
    }

    void tabOrderFollowsTheLayout() {
        // All focusable controls, hidden ones included, in the focus chain's order.
        QStringList chain;
        QWidget* start = form()->Button1;
        QWidget* at = start;
        // The focus chain is a ring that also passes through widgets that take no focus or belong
        // to other parents, hence the filter. Testing at the end lets Button1 be recorded before
        // the walk stops on returning to it.
        do {
            if (at->parentWidget() == form()->clientArea() && at->focusPolicy() & Qt::TabFocus) {
                chain << at->objectName();
            }
            at = at->nextInFocusChain();
        } while (at != start);
        QCOMPARE(chain, QStringList({"Button1", "Memo1", "Button2", "CheckBox1", "CheckBox2",
                                     "Button3", "CheckBox3", "Button4"}));
        for (QWidget* noStop :
             {static_cast<QWidget*>(form()->Image1), (QWidget*)form()->Bevel1,
              (QWidget*)form()->Bevel2, (QWidget*)form()->Shape1, (QWidget*)form()->Label1}) {
            QCOMPARE(noStop->focusPolicy(), Qt::NoFocus);
        }
    }

    void startsEmptyWhiteAndUnchecked() {
        QCOMPARE(form()->caption(), QString("Конвертор Quadrino"));
        // The client size is compared unscaled: it is expected to be 600 by 200 whatever the
        // font's height.
        QCOMPARE(form()->clientWidth(), 600);
        QCOMPARE(form()->clientHeight(), 200);
        QCOMPARE(form()->Shape1->brushColor(), quadrino::ColorValue{0xFFFFFF});
        QVERIFY(!form()->CheckBox1->isChecked());
        QVERIFY(!form()->CheckBox2->isChecked());
        QVERIFY(!form()->CheckBox3->isChecked());
        QVERIFY(form()->Image1->graphic().image.isNull());
        QCOMPARE(form()->Memo1->Lines.count(), 0);
        QVERIFY(!form()->windowIcon().isNull());
        // value(0) yields an invalid size when the icon has none, so the comparison fails instead
        // of reading past the end of the list.
        QCOMPARE(form()->windowIcon().availableSizes().value(0), QSize(32, 32));
    }

    // What the window looks like, read back from its pixels: a white swatch in a black frame, and
    // grooves dark on one side and light on the other.
    void paintsSwatchAndGrooves() {
        showWindow();
        const QImage shot = form()->grab().toImage();
        // Control positions are used directly as pixel positions in the grabbed image. That relies
        // on the client area starting at the form's top-left corner and on a device pixel ratio of
        // 1.
        const QRect swatch = form()->Shape1->geometry();
        QCOMPARE(QColor(shot.pixel(swatch.center())), QColor(Qt::white));
        QCOMPARE(QColor(shot.pixel(swatch.topLeft())), QColor(Qt::black));
        // QRect::bottomRight() is the last pixel inside the rectangle, not the one after it, so it
        // lands on the frame.
        QCOMPARE(QColor(shot.pixel(swatch.bottomRight())), QColor(Qt::black));
        form()->Shape1->setBrushColor(0x0000FF); // red in a colour value's order
        form()->Shape1->repaint();
        QCOMPARE(QColor(form()->grab().toImage().pixel(swatch.center())), QColor(Qt::red));

        // The first grab is still good here, as only the swatch's colour has changed since. The
        // two samples are the outermost columns of the vertical groove, at half its height.
        const QRect groove = form()->Bevel1->geometry();
        const QColor shadow = shot.pixel(groove.left(), groove.center().y());
        const QColor light = shot.pixel(groove.right(), groove.center().y());
        QVERIFY(shadow.lightness() < light.lightness());
    }

    // The font's text height decides the scale; with the designed 13 pixels nothing moves.
    void fontScalesTheLayout() {
        const QFont font = form()->font();
        QCOMPARE(font.pixelSize(), 11);
        const QFontMetrics metrics(font);
        const int height = metrics.ascent() + metrics.descent();
        // The 6 is half of 13 in whole numbers, which makes the truncating division round to
        // nearest. With a height of 12 the sum is (1704 + 6) / 13, giving 131.
        QCOMPARE(form()->scaled()(142), (142 * height + 6) / 13);
        // Other fonts may have a different text height at 11 pixels, so the unscaled layout is
        // demanded only where this family was really found.
        if (QFontInfo(font).family() == "DejaVu Sans") {
            QCOMPARE(height, 13);
            QVERIFY(form()->scaled().isIdentity());
        }
    }

    // Scaling rounds like the integer multiply-divide the designs were made with.
    void scalerRoundsHalvesAwayFromZero_data() {
        QTest::addColumn<int>("actual");
        QTest::addColumn<int>("designed");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("same height") << 13 << 13 << 142 << 142;
        // 142 * 12 / 13 is 131.08, so this rounds down to 131, whereas 148 * 16 / 13 in the
        // picture row is 182.15 and gives 182.
        QTest::newRow("smaller font, button width") << 12 << 13 << 142 << 131;
        QTest::newRow("smaller font, button height") << 12 << 13 << 25 << 23;
        QTest::newRow("larger font, picture left") << 16 << 13 << 148 << 182;
        QTest::newRow("exact half rounds up") << 1 << 2 << 3 << 2;
        // -3 / 2 is -1.5 and must become -2. Adding half the divisor before a truncating division
        // would give (-3 + 1) / 2 = -1, so negative values need the half taken away instead.
        QTest::newRow("negative half rounds down") << 1 << 2 << -3 << -2;
        QTest::newRow("zero") << 15 << 13 << 0 << 0;
    }

    // Builds its own scaler from the row's two heights, so the results do not depend on the font
    // in use.
    void scalerRoundsHalvesAwayFromZero() {
        QFETCH(int, actual);
        QFETCH(int, designed);
        QFETCH(int, value);
        QFETCH(int, expected);
        QCOMPARE(platform::Scaler(actual, designed)(value), expected);
    }

    // Hidden controls are checked too, since findChildren() returns them as well. For buttons and
    // check boxes the size hint includes the room the style needs around the text, not just the
    // text's width.
    void captionsAreNotClipped() {
        for (QWidget* control : form()->clientArea()->findChildren<QWidget*>()) {
            if (qobject_cast<QAbstractButton*>(control) != nullptr) {
                QVERIFY2(control->sizeHint().width() <= control->width(),
                         qPrintable(control->objectName()));
            } else if (auto* label = qobject_cast<QLabel*>(control)) {
                const QFontMetrics metrics(label->font());
                QVERIFY(metrics.horizontalAdvance(label->text()) <= label->width());
                QVERIFY(metrics.height() <= label->height());
            }
        }
        // The swatch starts to the right of its label's text.
        QVERIFY(form()->Label1->geometry().right() < form()->Shape1->geometry().left());
    }

    // Each dimension is held to its minimum on its own: 450 by 320 becomes 600 by 320, with the
    // height that was large enough left alone.
    void keepsTheMinimumClientSize_data() {
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("kept");
        QTest::newRow("both too small") << QSize(300, 100) << QSize(600, 200);
        QTest::newRow("too low") << QSize(700, 150) << QSize(700, 200);
        QTest::newRow("too narrow") << QSize(450, 320) << QSize(600, 320);
        QTest::newRow("just the minimum") << QSize(600, 200) << QSize(600, 200);
        QTest::newRow("larger") << QSize(900, 640) << QSize(900, 640);
    }

    void keepsTheMinimumClientSize() {
        QFETCH(QSize, requested);
        QFETCH(QSize, kept);
        showWindow();
        form()->resize(requested);
        // A window system may apply a resize some time after the call, so the size is polled until
        // it matches or the wait runs out.
        QTRY_COMPARE(form()->size(), kept);
        QCOMPARE(form()->clientWidth(), kept.width());
        QCOMPARE(form()->clientHeight(), kept.height());
    }

    void centredOnTheDesktopAtFirstShow() {
        showWindow();
        const QRect desktop = form()->screen()->availableGeometry();
        const QPoint offset = form()->frameGeometry().center() - desktop.center();
        // Centres are whole pixels, so an odd amount of space left over cannot be split evenly;
        // one pixel either way is accepted.
        QVERIFY2(std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1,
                 qPrintable(QString("off by %1,%2").arg(offset.x()).arg(offset.y())));
    }

    void focusCyclesOverTheVisibleControls_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("visited");
        // Button1 has the focus at the start, so the first entry is the stop after it, and the
        // fifth key press shows that the cycle wraps round. Memo1, CheckBox2, Button3 and Button4
        // are hidden and are passed over.
        const QStringList forward{"Button2", "CheckBox1", "CheckBox3", "Button1", "Button2"};
        const QStringList backward{"CheckBox3", "CheckBox1", "Button2", "Button1", "CheckBox3"};
        QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << forward;
        // Qt reports Shift+Tab as its own key, Key_Backtab, with the Shift modifier still set.
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << backward;
        QTest::newRow("Down") << int(Qt::Key_Down) << int(Qt::NoModifier) << forward;
        QTest::newRow("Right") << int(Qt::Key_Right) << int(Qt::NoModifier) << forward;
        QTest::newRow("Up") << int(Qt::Key_Up) << int(Qt::NoModifier) << backward;
        QTest::newRow("Left") << int(Qt::Key_Left) << int(Qt::NoModifier) << backward;
    }

    void focusCyclesOverTheVisibleControls() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, visited);
        showWindow();
        QCOMPARE(QApplication::focusWidget(), form()->Button1);
        QStringList seen;
        for (qsizetype i = 0; i < visited.size(); ++i) {
            // The focused widget is looked up again for each press, because the previous one
            // should have moved the focus.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                            Qt::KeyboardModifiers(modifiers));
            seen << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(seen, visited);
        // Passing through a check box with the keys must not toggle it.
        QVERIFY(!form()->CheckBox1->isChecked());
    }

    void enterAndSpacePressTheFocusedButton() {
        int clicks = 0;
        form()->Button1->OnClick = [&clicks] { ++clicks; };
        showWindow();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(clicks, 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // The count runs on from the Return press, so 2 means that Space added exactly one click
        // and the focus had stayed on the button.
        QCOMPARE(clicks, 2);
    }

    // Scroll bars come up exactly when the picture reaches past the client area; the hidden memo,
    // which reaches far to the right, never brings one.
    void scrollBarsFollowThePicture_data() {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<bool>("vertical");
        const QSize minimum(600, 200);
        QTest::newRow("designed size") << minimum << QSize(24, 25) << false << false;
        // The picture starts at x = 148, so 148 + 452 = 600 just fits and 453 is one pixel over.
        // In the same way 852 is the widest that fits a window of 1000. These widths assume the
        // unscaled layout.
        QTest::newRow("fills the window") << minimum << QSize(452, 200) << false << false;
        QTest::newRow("one pixel too high") << minimum << QSize(100, 201) << false << true;
        // The horizontal bar takes height from the client area, so the control column's 199
        // pixels need the vertical one as well...
        QTest::newRow("one pixel too wide") << minimum << QSize(453, 25) << true << true;
        // ...unless the window is high enough for both.
        QTest::newRow("too wide, window high")
            << QSize(600, 300) << QSize(453, 25) << true << false;
        QTest::newRow("fits a larger window")
            << QSize(1000, 700) << QSize(852, 700) << false << false;
        QTest::newRow("large") << minimum << QSize(1500, 900) << true << true;
    }

    void scrollBarsFollowThePicture() {
        QFETCH(QSize, client);
        QFETCH(QSize, picture);
        QFETCH(bool, horizontal);
        QFETCH(bool, vertical);
        showWindow();
        form()->resize(client);
        form()->Image1->setGraphic(pictureOfSize(picture.width(), picture.height()));
        settle();
        // Confirms that the picture has not resized the window and that the control has taken the
        // picture's size; the expected scroll bars follow from both.
        QCOMPARE(form()->size(), client);
        QCOMPARE(form()->Image1->size(), picture);
        QScrollArea* area = form()->scrollArea();
        QCOMPARE(area->horizontalScrollBar()->isVisible(), horizontal);
        QCOMPARE(area->verticalScrollBar()->isVisible(), vertical);
    }

    void scrollingMovesTheWholeClientArea() {
        showWindow();
        form()->Image1->setGraphic(pictureOfSize(1500, 900));
        QScrollArea* area = form()->scrollArea();
        settle();
        QVERIFY(area->horizontalScrollBar()->isVisible());
        // The range is the content's extent less the visible part. The picture's left offset
        // counts horizontally, but its top is at 0, so only its height counts vertically. The
        // viewport is measured after settling, when the bars have already taken their space from
        // it.
        QCOMPARE(area->horizontalScrollBar()->maximum(),
                 form()->Image1->x() + 1500 - area->viewport()->width());
        QCOMPARE(area->verticalScrollBar()->maximum(), 900 - area->viewport()->height());

        area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        // The control column has moved out of view along with the picture's left part...
        const QPoint button = form()->Button1->mapTo(form(), QPoint(0, 0));
        // At full scroll the content has moved left by at least 148 + 1500 - 600 = 1048 pixels in
        // the unscaled layout, far more than the button's width of 142.
        QVERIFY(button.x() + form()->Button1->width() < 0);
        QVERIFY(button.y() < 0);
        // ...and the picture's bottom-right corner is in view at the viewport's corner.
        const QPoint corner = form()->Image1->mapTo(area->viewport(), QPoint(1500, 900));
        // The mapped point (1500, 900) lies one past the picture's last pixel, so it equals the
        // viewport's width and height rather than those less one.
        QCOMPARE(corner, QPoint(area->viewport()->width(), area->viewport()->height()));
    }
};

// Because the Q_OBJECT class is defined in a .cpp file, the moc output has to be included here,
// after the class. Without it the class's meta-object would have no definition to link against.
QUADRINO_WINDOW_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
