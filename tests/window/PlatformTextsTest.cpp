// SPDX-License-Identifier: GPL-2.0-or-later

// Qt's own texts in the window (the file dialogs' labels and buttons, the error box's button)
// follow the user's language, while the window's own captions stay as they are. ctest runs this
// program once per language setting; QUADRINO_EXPECTED_TEXTS names the row of the table below that
// the setting must bring.

#include "tests/support/ModalDriver.h"
#include "tests/window/WindowFixture.h"

#include <stdexcept>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

using windowtests::ModalDriver;

struct PlatformTexts {
    QString lookIn;   // the open dialog's folder label
    QString fileName; // its file name label
    QString fileType; // its filter label
    QString open;     // its accept button
    QString cancel;   // its cancel button
    QString save;     // the save dialog's accept button
    QString ok;       // the error box's button
};

PlatformTexts expectedTexts(const QByteArray& language) {
    if (language == "en") {
        return {"Look in:", "File &name:", "Files of type:", "&Open", "Cancel", "&Save", "OK"};
    }
    if (language == "ru") {
        return {"Перейти к:", "&Имя файла:", "Типы файлов:", "&Открыть", "Отмена",
                "&Сохранить", "OK"};
    }
    if (language == "es") {
        return {
            "Ver en:", "&Nombre de fichero:", "Ficheros de tipo:", "&Abrir", "Cancelar", "&Guardar",
            "Aceptar"};
    }
    throw std::invalid_argument("no texts for QUADRINO_EXPECTED_TEXTS=" + language.toStdString());
}

QString labelText(QWidget* dialog, const char* name) {
    auto* label = dialog->findChild<QLabel*>(name);
    return label != nullptr ? label->text() : QStringLiteral("<no %1>").arg(name);
}

QString buttonText(QWidget* dialog, QDialogButtonBox::StandardButton which) {
    auto* box = dialog->findChild<QDialogButtonBox*>();
    QPushButton* button = box != nullptr ? box->button(which) : nullptr;
    return button != nullptr ? button->text() : QStringLiteral("<no button>");
}

} // namespace

class PlatformTextsTest : public windowtests::WindowFixture {
    Q_OBJECT

private:
    PlatformTexts m_expected;

private slots:
    void initTestCase() {
        m_expected = expectedTexts(qgetenv("QUADRINO_EXPECTED_TEXTS"));
        openWindow();
    }

    // Checked first, before a conversion puts the size into the caption.
    void theWindowsOwnCaptionsStayAsTheyAre() {
        QCOMPARE(form()->caption(), QStringLiteral("Конвертор Quadrino"));
        QCOMPARE(form()->Button1->text(), QStringLiteral("Загрузить"));
        QCOMPARE(form()->Button2->text(), QStringLiteral("Конвертировать"));
        QCOMPARE(form()->CheckBox1->text(), QStringLiteral("Вертикаль"));
        QCOMPARE(form()->CheckBox3->text(), QStringLiteral("Горизонталь"));
        QCOMPARE(form()->Label1->text(), QStringLiteral("Фон:"));
    }

    void openDialogSpeaksTheUsersLanguage() {
        PlatformTexts seen;
        ModalDriver driver([&](QWidget* modal) {
            seen.lookIn = labelText(modal, "lookInLabel");
            seen.fileName = labelText(modal, "fileNameLabel");
            seen.fileType = labelText(modal, "fileTypeLabel");
            seen.open = buttonText(modal, QDialogButtonBox::Open);
            seen.cancel = buttonText(modal, QDialogButtonBox::Cancel);
            modal->close();
        });
        QTest::mouseClick(form()->Button1, Qt::LeftButton);
        QVERIFY(!driver.seen().empty());
        QCOMPARE(seen.lookIn, m_expected.lookIn);
        QCOMPARE(seen.fileName, m_expected.fileName);
        QCOMPARE(seen.fileType, m_expected.fileType);
        QCOMPARE(seen.open, m_expected.open);
        QCOMPARE(seen.cancel, m_expected.cancel);
    }

    void saveDialogSpeaksTheUsersLanguage() {
        QString save;
        ModalDriver driver([&](QWidget* modal) {
            save = buttonText(modal, QDialogButtonBox::Save);
            modal->close();
        });
        QTest::mouseClick(form()->Button2, Qt::LeftButton);
        QVERIFY(!driver.seen().empty());
        QCOMPARE(save, m_expected.save);
    }

    void errorBoxSpeaksTheUsersLanguage() {
        QString ok;
        QString title;
        ModalDriver driver([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            ok = box->button(QMessageBox::Ok)->text();
            title = box->windowTitle();
            box->button(QMessageBox::Ok)->click();
        });
        form()->Button1->OnClick = [] { throw std::runtime_error("Bitmap image is not valid"); };
        QTest::mouseClick(form()->Button1, Qt::LeftButton);
        QVERIFY(!driver.seen().empty());
        QCOMPARE(ok, m_expected.ok);
        QCOMPARE(title, QStringLiteral("Quadrino"));
    }
};

QUADRINO_WINDOW_TEST_MAIN(PlatformTextsTest)
#include "PlatformTextsTest.moc"
