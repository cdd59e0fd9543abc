// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/window/WindowFixture.h"

#include "pictures/metafile/ContainedRendering.h"
#include "tests/support/ModalDriver.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>

namespace windowtests {

QString builtMetafileRenderer() {
    // The macro has to expand to a quoted string, because QStringLiteral accepts only a literal.
    return QStringLiteral(QUADRINO_METAFILE_RENDERER);
}

TestApplication::TestApplication(int& argc, char** argv)
    : m_application(argc, argv) {
    m_application.setTitle(QStringLiteral("Quadrino"));
    pictures::setMetafileRendererPath(builtMetafileRenderer());
}

void WindowFixture::makeFolder() {
    // The new folder exists before the assignment destroys the earlier one, which deletes its
    // files, so the two never share a path.
    m_folder = std::make_unique<QTemporaryDir>();
    // A failed check marks the test as failed but leaves only this function; the calling slot runs
    // on.
    QVERIFY(m_folder->isValid());
}

void WindowFixture::removeFolder() {
    m_folder.reset();
}

QString WindowFixture::folderPath() const {
    return m_folder->path();
}

QString WindowFixture::path(const QString& name) const {
    return m_folder->filePath(name);
}

void WindowFixture::write(const QString& name, const QByteArray& contents) {
    writeBytes(path(name), contents);
}

void WindowFixture::createWindow() {
    // Destroys the old window first; the assignment below alone would build the new form while the
    // old one still lived.
    m_form.reset();
    m_form = std::make_unique<TForm1>();
}

void WindowFixture::showWindow() {
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void WindowFixture::openWindow() {
    createWindow();
    showWindow();
}

void WindowFixture::activateWindow() {
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void WindowFixture::closeWindow() {
    m_form.reset();
}

WindowFixture::Shown WindowFixture::pressLoad(const QString& typedName) {
    // Must exist before the click, which does not return until the handler, with its modal
    // dialogs, is done.
    ModalDriver modals({}, confirmEvery(typedName));
    QTest::mouseClick(m_form->Button1, Qt::LeftButton);
    return {int(modals.seen().size()), modals.dialogs(), modals.boxes()};
}

void WindowFixture::load(const QString& file) {
    const Shown shown = pressLoad(file);
    // Compared first, so that a failed load reports the error box's text rather than just a wrong
    // count.
    QCOMPARE(shown.boxes, QStringList());
    QCOMPARE(shown.dialogs, 1);
    // With one dialog and no boxes already established, a total above 1 means some other kind of
    // modal window appeared.
    QCOMPARE(shown.modals, 1);
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A short write, say 10 of 12 bytes, fails here instead of leaving a truncated file for later
    // checks.
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList namesIn(const QString& folder) {
    // Leaving out the dot entries makes an empty folder give an empty list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

QByteArray iconFile(QRgb colour) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "ico").write(image);
    return bytes;
}

} // namespace windowtests
