// SPDX-License-Identifier: GPL-2.0-or-later

// The default error handling: an exception thrown by an event handler of the real window ends in
// the application's error box, and the window carries on.

#include "platform/Exception.h"
#include "tests/support/ModalDriver.h"
#include "tests/window/WindowFixture.h"

#include <stdexcept>

#include <QMessageBox>
#include <QPushButton>

namespace {

using windowtests::ModalDriver;

// What the user saw in a box, read while it was up.
struct BoxSeen {
    // Stays false when no modal window came up or the one that did is not a QMessageBox. The
    // fields below then hold their defaults, so a test that relies on them checks this one first.
    bool isMessageBox = false;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QMessageBox::StandardButtons standardButtons;
    bool modal = false;
};

enum class Trigger { ButtonClick, ImageMouseDown, FormResize };

} // namespace

// Lets Trigger be the type of a test data column, which addColumn and QFETCH in
// everyHandlerEndsInTheBox need. The macro has to stand outside the anonymous namespace and before
// that use.
Q_DECLARE_METATYPE(Trigger)

class ErrorBoxTest : public windowtests::WindowFixture {
    Q_OBJECT

private:
    // Fires the trigger with a handler that throws, reads the box that comes up and presses OK.
    BoxSeen boxFor(Trigger trigger, const std::function<void()>& thrower) {
        // Declared before the driver, whose callback writes into it by reference. The driver in
        // turn must exist before the trigger fires, because the box comes up while the event is
        // still being handled.
        BoxSeen seen;
        ModalDriver driver([&seen](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            seen.isMessageBox = box != nullptr;
            seen.modal = modal->isModal();
            // Some other modal window is closed instead of left to block the test, and
            // isMessageBox stays false for the caller to report.
            if (box == nullptr) {
                modal->close();
                return;
            }
            seen.text = box->text();
            seen.title = box->windowTitle();
            seen.icon = box->icon();
            seen.standardButtons = box->standardButtons();
            for (QAbstractButton* button : box->buttons()) {
                seen.buttons << button->text();
            }
            // Pressed last: everything the tests compare has to be read while the box is still up.
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });

        switch (trigger) {
        case Trigger::ButtonClick:
            form()->Button1->OnClick = thrower;
            QTest::mouseClick(form()->Button1, Qt::LeftButton);
            break;
        case Trigger::ImageMouseDown:
            // Adapts the plain thrower to the four arguments of OnMouseDown. The thrower is
            // copied, since this handler stays installed after boxFor and its reference parameter
            // are gone.
            form()->Image1->OnMouseDown = [thrower](Qt::MouseButton, Qt::KeyboardModifiers, int,
                                                    int) { thrower(); };
            QTest::mousePress(form()->Image1, Qt::RightButton, Qt::ShiftModifier, QPoint(3, 4));
            break;
        case Trigger::FormResize:
            form()->OnResize = thrower;
            form()->resize(640, 300);
            break;
        }
        // On failure QVERIFY2 executes a bare return, which a function returning BoxSeen cannot
        // contain, so a lambda takes it. The failure is recorded but boxFor goes on and returns a
        // seen full of defaults.
        [&] { QVERIFY2(!driver.seen().empty(), "no box came up"); }();
        return seen;
    }

private slots:
    // Runs before each data row too, so a throwing handler installed by one row is gone with its
    // window before the next.
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    // The rows spell out the rule: a full stop is added after a letter or a digit and after
    // nothing else. "Error 42" becomes "Error 42.", while "and," and a text ending in a blank come
    // out unchanged.
    void showsTheMessageWithTheFullStopRule_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ends with a letter") << "Bitmap image is not valid"
                                            << "Bitmap image is not valid.";
        QTest::newRow("ends with a full stop") << "Stream write error."
                                               << "Stream write error.";
        QTest::newRow("ends with !") << "Stop!"
                                     << "Stop!";
        QTest::newRow("ends with )") << "Unknown picture file extension (.txt)"
                                     << "Unknown picture file extension (.txt)";
        QTest::newRow("ends with a blank") << "Cannot open file "
                                           << "Cannot open file ";
        QTest::newRow("ends with a digit") << "Error 42"
                                           << "Error 42.";
        QTest::newRow("ends with a comma") << "and,"
                                           << "and,";
        // Shows that the rule looks at characters, not bytes: the last letter takes two bytes in
        // UTF-8, and neither of them alone is a letter.
        QTest::newRow("ends with a Cyrillic letter") << "Ошибка"
                                                     << "Ошибка.";
        QTest::newRow("ends with a quote") << "Cannot create file \"a.htm\""
                                           << "Cannot create file \"a.htm\"";
    }

    void showsTheMessageWithTheFullStopRule() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        const std::string utf8 = message.toStdString();
        const BoxSeen seen =
            boxFor(Trigger::ButtonClick, [utf8] { throw platform::Exception(utf8); });
        QVERIFY(seen.isMessageBox);
        QVERIFY(seen.modal);
        QCOMPARE(seen.text, shown);
        QCOMPARE(seen.title, QString("Quadrino"));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.buttons.size(), 1);
        QCOMPARE(seen.standardButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    // Every kind of handler our components call goes through the same guard, and any standard
    // exception is handled, not only the platform's own.
    void everyHandlerEndsInTheBox_data() {
        QTest::addColumn<Trigger>("trigger");
        QTest::newRow("button click") << Trigger::ButtonClick;
        QTest::newRow("mouse down on the picture") << Trigger::ImageMouseDown;
        QTest::newRow("window resize") << Trigger::FormResize;
    }

    void everyHandlerEndsInTheBox() {
        QFETCH(Trigger, trigger);
        // Only the first call throws, so an event that arrives again, as a resize may, does not
        // bring up a second box. The flag also proves that the handler ran at all.
        bool thrown = false;
        const BoxSeen seen = boxFor(trigger, [&thrown] {
            if (!thrown) {
                thrown = true;
                throw std::out_of_range("Index out of range");
            }
        });
        QVERIFY(thrown);
        QVERIFY(seen.isMessageBox);
        QCOMPARE(seen.text, QString("Index out of range."));
        QCOMPARE(seen.title, QString("Quadrino"));
        QCOMPARE(seen.icon, QMessageBox::Critical);
    }

    void theWindowCarriesOnAfterTheBox() {
        boxFor(Trigger::ButtonClick,
               [] { throw platform::Exception("Bitmap image is not valid"); });
        QVERIFY(form()->isVisible());
        // A box still open would keep the click below from reaching the button.
        QVERIFY(QApplication::activeModalWidget() == nullptr);

        int clicks = 0;
        // Replaces the handler that boxFor left throwing. Exactly one count shows that the click
        // arrives once and is not swallowed by the earlier failure.
        form()->Button1->OnClick = [&clicks] { ++clicks; };
        QTest::mouseClick(form()->Button1, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        // The resize rule still runs after a failed handler elsewhere.
        form()->resize(300, 100);
        QTRY_COMPARE(form()->size(), QSize(600, 200));
    }

    void theBoxIsCaptionedWithTheApplicationTitle() {
        platform::TApplication::instance()->setTitle("Another title");
        const BoxSeen seen =
            boxFor(Trigger::ButtonClick, [] { throw platform::Exception("Failed"); });
        // Restored before the comparison, because a failing QCOMPARE leaves the function at once
        // and the shared application object would carry the wrong title into later tests.
        platform::TApplication::instance()->setTitle("Quadrino");
        QCOMPARE(seen.title, QString("Another title"));
    }
};

QUADRINO_WINDOW_TEST_MAIN(ErrorBoxTest)
#include "ErrorBoxTest.moc"
