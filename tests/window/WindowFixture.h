// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "platform/Application.h"
#include "window/Unit1.h"

#include <memory>

#include <QByteArray>
#include <QObject>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace windowtests {

// The metafile renderer of this build tree, which is not where the program would look for it
// relative to the test programs' folder.
QString builtMetafileRenderer();

// The program's application object, set up the way the program sets it up, so that handlers run
// under the same default error handling, with metafiles drawn by builtMetafileRenderer().
class TestApplication {
public:
    TestApplication(int& argc, char** argv);

private:
    platform::TApplication m_application;
};

// What the window tests share: a temporary folder for the files they load and save, and the
// program's window. A test class derives from it and calls it from its own init and cleanup
// slots. It has no slots itself, so QtTest runs nothing of it as a test.
class WindowFixture : public QObject {
    Q_OBJECT

protected:
    // A new, empty temporary folder in place of any earlier one.
    void makeFolder();
    void removeFolder();
    QString folderPath() const;
    QString path(const QString& name) const;
    // Writes a file into the folder.
    void write(const QString& name, const QByteArray& contents);

    TForm1* form() const { return m_form.get(); }
    // A new window in place of any earlier one, not shown yet.
    void createWindow();
    // Shows the window and waits until it is the active one, as the program's first show leaves it.
    void showWindow();
    void openWindow();
    // Activates the window again, as a window manager does when a dialog closes; a display with
    // none leaves that to the test.
    void activateWindow();
    void closeWindow();

    // What came up while a command ran.
    struct Shown {
        int modals = 0;
        int dialogs = 0;
        QStringList boxes;
    };
    // Presses «Загрузить» and enters the name into the open dialog, or cancels it when the name is
    // empty; every error box that follows is closed with OK.
    Shown pressLoad(const QString& typedName);
    // Loads a picture through «Загрузить»; fails the test unless the dialog alone came up.
    void load(const QString& file);

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<TForm1> m_form;
};

// A file's bytes; empty when it cannot be read (the tests check existence apart).
QByteArray contentsOf(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);
// Everything in a folder, hidden entries included, by name.
QStringList namesIn(const QString& folder);
// An icon file of one 16 x 16 picture in one colour.
QByteArray iconFile(QRgb colour);

} // namespace windowtests

// A QtTest main on the program's application object.
#define QUADRINO_WINDOW_TEST_MAIN(TestClass)                                                       \
    int main(int argc, char** argv) {                                                              \
        windowtests::TestApplication application(argc, argv);                                      \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
