// SPDX-License-Identifier: GPL-2.0-or-later

// The open-picture and save dialogs, driven for real in a temporary folder.

#include "platform/OpenPictureDialog.h"
#include "platform/SaveDialog.h"
#include "tests/support/ModalDriver.h"
#include "tests/window/WindowFixture.h"

#include <QAbstractProxyModel>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>

namespace {

using windowtests::ModalDriver;

// An upper limit in milliseconds, not a delay: the waits that use it end as soon as their
// condition holds, so the full time is spent only when a check is about to fail.
constexpr int folderLoadTimeout = 20000;

// Gives null when the modal widget is of another kind, so a handler that uses the result directly
// relies on the file dialog being what came up.
QFileDialog* asFileDialog(QWidget* modal) {
    return qobject_cast<QFileDialog*>(modal);
}

// QVERIFY returns only from this helper. A failed save is recorded against the running test
// function, but the caller carries on.
void writeBitmap(const QString& path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(path, "BMP"));
}

// Types a name into the dialog's file name box and presses Enter, as the user does.
void typeNameAndConfirm(QFileDialog* dialog, const QString& name) {
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(edit != nullptr);
    // The box may already hold an offered name, and keyClicks adds to whatever text is there.
    edit->clear();
    QTest::keyClicks(edit, name);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Whether the dialog's file list offers a file: shown in the list and enabled under the current
// filter. Reads the rows the list itself shows; asking the file model for the file's path instead
// would create a node for it, and the model briefly shows such a node even when the filter hides
// it.
bool offers(QFileDialog* dialog, const QString& name) {
    auto* view = dialog->findChild<QListView*>("listView");
    if (view == nullptr || view->model() == nullptr) {
        return false;
    }
    const QAbstractItemModel* model = view->model();
    const QModelIndex folder = view->rootIndex();
    for (int row = 0; row < model->rowCount(folder); ++row) {
        const QModelIndex index = model->index(row, 0, folder);
        // The match is on the displayed text, case included. A row that is listed but disabled
        // counts as not offered, and so does a name missing from the list.
        if (index.data().toString() == name) {
            return model->flags(index).testFlag(Qt::ItemIsEnabled);
        }
    }
    return false;
}

void chooseFilter(QFileDialog* dialog, int index) {
    auto* combo = dialog->findChild<QComboBox*>("fileTypeCombo");
    QVERIFY(combo != nullptr);
    // Setting the index from code does not emit the activated signals, which Qt keeps for user
    // interaction, so both are sent by hand below. The index must change first, because
    // textActivated passes on the text that is then current.
    combo->setCurrentIndex(index);
    // What the combo box sends when the user picks an entry.
    emit combo->activated(index);
    emit combo->textActivated(combo->currentText());
}

} // namespace

// The tests share one folder, filled once before the first of them, and each builds its own dialog
// object. A handler given to ModalDriver works on the dialog while Execute() is blocked in it;
// most results are copied into locals and compared after the dialog has closed.
class DialogsTest : public windowtests::WindowFixture {
    Q_OBJECT

private slots:
    // Qt Test runs this once, before all the test functions, so no test may alter these files. The
    // three text files differ only in name: damaged.bmp passes the bitmap filter by its extension
    // but cannot be decoded as a picture.
    void initTestCase() {
        makeFolder();
        writeBitmap(path("small.bmp"), 20, 10);
        writeBitmap(path("LARGE.BMP"), 400, 300);
        write("icon.ico", windowtests::iconFile(qRgb(0, 0, 255)));
        write("notes.txt", "not a picture\n");
        write("damaged.bmp", "not a picture\n");
        write("existing.htm", "not a picture\n");
    }

    void openDialogOffersThePictureKinds() {
        platform::TOpenPictureDialog open(nullptr);
        QStringList filters;
        QString selected;
        // This value and the mode below start as the opposite of what is expected, so the checks
        // fail if the handler never fills them in.
        bool native = true;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptSave;
        // The driver has to exist before Execute(), which does not return until the handler has
        // closed the dialog.
        ModalDriver driver([&](QWidget* modal) {
            QFileDialog* dialog = asFileDialog(modal);
            QVERIFY(dialog != nullptr);
            filters = dialog->nameFilters();
            selected = dialog->selectedNameFilter();
            native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
            mode = dialog->acceptMode();
            dialog->reject();
        });
        QVERIFY(!open.Execute());
        QVERIFY(!driver.seen().empty());
        QCOMPARE(filters,
                 QStringList({"All (*.bmp;*.ico;*.emf;*.wmf)", "Bitmaps (*.bmp)", "Icons (*.ico)",
                              "Enhanced Metafiles (*.emf)", "Metafiles (*.wmf)"}));
        QCOMPARE(selected, filters.value(0));
        QVERIFY(!native);
        QCOMPARE(mode, QFileDialog::AcceptOpen);
        QVERIFY(open.fileName().isEmpty());
    }

    void openDialogFiltersTheFolder() {
        platform::TOpenPictureDialog open(nullptr);
        // No directory is set in the handler: the dialog is expected to open in the folder of this
        // name.
        open.setFileName(path("small.bmp"));
        QString failure;
        ModalDriver driver([&](QWidget* modal) {
            QFileDialog* dialog = asFileDialog(modal);
            // The file model loads and refilters in the background: wait for each state. A file is
            // checked to be left out only after the list has shown the folder's pictures and,
            // after a change of filter, that very file, so the check cannot pass on a list still
            // loading or not yet refiltered.
            auto check = [&](const char* what, const char* name, bool offered) {
                const bool ok = QTest::qWaitFor([&] { return offers(dialog, name) == offered; },
                                                folderLoadTimeout);
                // Only the first failed check is kept. The later ones still run, and the dialog is
                // always rejected before the result is reported.
                if (!ok && failure.isEmpty()) {
                    failure = what;
                }
            };
            check("bitmap under All", "small.bmp", true);
            check("upper-case bitmap under All", "LARGE.BMP", true);
            check("icon under All", "icon.ico", true);
            check("text file not under All", "notes.txt", false);
            // The index follows the filter order checked in the test above: 0 is All, 1 is
            // Bitmaps, 2 is Icons.
            chooseFilter(dialog, 1);
            check("icon not under Bitmaps", "icon.ico", false);
            check("bitmap under Bitmaps", "small.bmp", true);
            chooseFilter(dialog, 2);
            check("icon under Icons", "icon.ico", true);
            check("bitmap not under Icons", "small.bmp", false);
            dialog->reject();
        });
        QVERIFY(!open.Execute());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Cancelling must leave the name that was set beforehand.
        QCOMPARE(open.fileName(), path("small.bmp"));
    }

    void openDialogPreviewsTheSelectedPicture_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sizeText");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("small bitmap") << "small.bmp"
                                      << "(20 x 10)" << QSize(20, 10);
        // The proportions are kept: 158 / 400 = 0.395, and 300 * 0.395 = 118.5, so the height
        // comes to about 118.
        QTest::newRow("large bitmap, scaled to fit") << "LARGE.BMP"
                                                     << "(400 x 300)" << QSize(158, 118);
        // A default QSize is invalid, which stands for no preview picture at all.
        QTest::newRow("damaged bitmap") << "damaged.bmp"
                                        << "" << QSize();
    }

    void openDialogPreviewsTheSelectedPicture() {
        QFETCH(QString, name);
        QFETCH(QString, sizeText);
        QFETCH(QSize, shown);
        platform::TOpenPictureDialog open(nullptr);
        // Differs from every expected text, the empty one included, so a file that never turns up
        // in the model cannot pass as a damaged picture.
        QString seenText = "none";
        QSize seenSize;
        ModalDriver driver([&](QWidget* modal) {
            QFileDialog* dialog = asFileDialog(modal);
            dialog->setDirectory(folderPath());
            auto* view = dialog->findChild<QListView*>("listView");
            auto* model = dialog->findChild<QFileSystemModel*>();
            const QString file = path(name);
            if (QTest::qWaitFor([&] { return model->index(file).isValid(); }, folderLoadTimeout)) {
                // What a click on the file does: make it the list's current item.
                const QModelIndex index = model->index(file);
                QAbstractItemModel* shownModel = view->model();
                auto* proxy = qobject_cast<QAbstractProxyModel*>(shownModel);
                // The index comes from the file model, but the view accepts only indexes of its
                // own model. If a proxy sits between them, the index has to be mapped first.
                view->setCurrentIndex(proxy != nullptr ? proxy->mapFromSource(index) : index);
                // Read straight after the selection with no wait, so the preview must be updated
                // while the current item changes.
                seenText = dialog->findChild<QLabel*>("previewSize")->text();
                const QPixmap picture = dialog->findChild<QLabel*>("previewPicture")->pixmap();
                seenSize = picture.isNull() ? QSize() : picture.size();
            }
            dialog->reject();
        });
        QVERIFY(!open.Execute());
        QCOMPARE(seenText, sizeText);
        if (shown.isValid()) {
            // Two pixels of difference are allowed each way to absorb rounding in the scaling: a
            // width of 156 to 160 passes for 158.
            QVERIFY2(std::abs(seenSize.width() - shown.width()) <= 2 &&
                         std::abs(seenSize.height() - shown.height()) <= 2,
                     qPrintable(QString("%1x%2").arg(seenSize.width()).arg(seenSize.height())));
        } else {
            QVERIFY(!seenSize.isValid());
        }
    }

    void openDialogTakesATypedNameThatDoesNotExist() {
        platform::TOpenPictureDialog open(nullptr);
        ModalDriver driver([&](QWidget* modal) {
            QFileDialog* dialog = asFileDialog(modal);
            dialog->setDirectory(folderPath());
            typeNameAndConfirm(dialog, "missing.bmp");
        });
        // A name with no file behind it is still accepted, and comes back joined to the dialog's
        // folder.
        QVERIFY(open.Execute());
        QCOMPARE(open.fileName(), path("missing.bmp"));
    }

    void saveDialogHasNoFilterAndNoDefaultExtension() {
        platform::TSaveDialog save(nullptr);
        QStringList filters;
        QString suffix = "unset";
        bool native = true;
        bool confirms = true;
        QString title;
        ModalDriver driver([&](QWidget* modal) {
            QFileDialog* dialog = asFileDialog(modal);
            filters = dialog->nameFilters();
            suffix = dialog->defaultSuffix();
            native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
            confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            title = dialog->windowTitle();
            dialog->reject();
        });
        QVERIFY(!save.Execute());
        // Passes with no filter at all, where value() falls back to "(*)", or with a single one
        // that matches everything, such as "All Files (*)".
        QVERIFY(filters.size() <= 1 && filters.value(0, "(*)").endsWith("(*)"));
        QCOMPARE(suffix, QString());
        QVERIFY(!native);
        QVERIFY(!confirms);
        QVERIFY(!title.isEmpty());
    }

    // The user types the whole name, and an existing file is taken without a question. The name is
    // offered again the next time, cancelled or not.
    void saveDialogReplacesWithoutAskingAndRemembersTheName() {
        // The same object is executed twice, since the remembered name lives in it.
        platform::TSaveDialog save(nullptr);
        bool asked = false;
        {
            // If an overwrite question did come up, it would block the dialog. The timer looks for
            // one every 50 ms and accepts it, so the test fails on the flag instead of hanging.
            // The inner scope ends this timer and the first driver before the second driver is
            // created.
            QTimer watchdog;
            watchdog.setInterval(50);
            QObject::connect(&watchdog, &QTimer::timeout, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    asked = true;
                    box->accept();
                }
            });
            ModalDriver driver([&](QWidget* modal) {
                QFileDialog* dialog = asFileDialog(modal);
                dialog->setDirectory(folderPath());
                watchdog.start();
                typeNameAndConfirm(dialog, "existing.htm");
            });
            QVERIFY(save.Execute());
        }
        QVERIFY(!asked);
        QCOMPARE(save.fileName(), path("existing.htm"));

        QString offeredName;
        QString offeredFolder;
        // This time the handler sets no directory, so both the folder and the bare name in the box
        // must come from the path confirmed in the first round.
        ModalDriver again([&](QWidget* modal) {
            QFileDialog* dialog = asFileDialog(modal);
            offeredName = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
            offeredFolder = dialog->directory().absolutePath();
            dialog->reject();
        });
        QVERIFY(!save.Execute());
        QCOMPARE(offeredName, QString("existing.htm"));
        QCOMPARE(offeredFolder, QDir(folderPath()).absolutePath());
        QCOMPARE(save.fileName(), path("existing.htm"));
    }
};

// The class is declared with Q_OBJECT in a source file, so the moc output has to be included below
// for its slots to be found and run.
QUADRINO_WINDOW_TEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
