// SPDX-License-Identifier: GPL-2.0-or-later

// Converting and saving through the real window: a picture loaded with "Загрузить", the three
// conversion commands pressed on their buttons, the caption, the real save dialog and the file it
// writes in a temporary folder, and every way the command can fail on the way.

#include "tests/support/ModalDriver.h"
#include "tests/window/WindowFixture.h"

#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QRgb red = qRgb(255, 0, 0);
constexpr QRgb white = qRgb(255, 255, 255);
constexpr QRgb blue = qRgb(0, 0, 255);

const QString designedCaption = QStringLiteral("Конвертор Quadrino");
const QString bitmapOnly = QStringLiteral("Can only modify an image if it contains a bitmap.");

using windowtests::cancel;
using windowtests::contentsOf;
using windowtests::Modal;
using windowtests::ModalDriver;
using windowtests::ModalStep;
using windowtests::namesIn;
using windowtests::writeBytes;

// Puts a whole path into the file dialog's name box and presses Enter, as the user does.
ModalStep confirmName(const QString& path, std::function<void()> beforeEnter = {}) {
    return [path, beforeEnter](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr) {
            modal->close();
            return;
        }
        windowtests::enterFileName(dialog, path, beforeEnter);
    };
}

ModalStep pressOk(std::function<void()> first = {}) {
    return [first](QWidget* modal) {
        if (first) {
            first();
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        } else {
            modal->close();
        }
    };
}

// The worked example: row 0 red, red, white; row 1 white, blue, blue.
void writeWorkedExample(const QString& path) {
    QImage image(3, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, red);
    image.setPixel(1, 0, red);
    image.setPixel(2, 0, white);
    image.setPixel(0, 1, white);
    image.setPixel(1, 1, blue);
    image.setPixel(2, 1, blue);
    QVERIFY(image.save(path, "BMP"));
}

QByteArray savedText(const QStringList& lines) {
    QByteArray text;
    for (const QString& line : lines) {
        text += line.toLatin1() + "\r\n";
    }
    return text;
}

struct stat statusOf(const QString& path) {
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status;
}

// Limits what a file may grow to, the way a full disk does: with SIGXFSZ ignored, write() then
// stores what fits and fails with EFBIG. Restores the old limit and signal handling when done.
class FileSizeLimit {
public:
    FileSizeLimit() {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        lift();
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    void impose(rlim_t bytes) {
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    void lift() { ::setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
};

// Read-only mode bits stop every user but root. Run as root, the test takes the identity of an
// ordinary user for the moment of saving, so the file refuses to be written as it would for
// anyone else; the identity comes back when the guard ends.
class OrdinaryUser {
public:
    OrdinaryUser() {
        if (::geteuid() == 0) {
            if (const passwd* nobody = ::getpwnam("nobody")) {
                m_uid = nobody->pw_uid;
            }
        }
    }
    ~OrdinaryUser() { leave(); }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    bool needed() const { return ::getuid() == 0; }
    bool available() const { return !needed() || m_uid != 0; }

    void enter() {
        if (needed() && m_uid != 0 && ::seteuid(m_uid) == 0) {
            m_entered = true;
        }
    }
    void leave() {
        if (m_entered && ::seteuid(0) == 0) {
            m_entered = false;
        }
    }

private:
    uid_t m_uid = 0;
    bool m_entered = false;
};

} // namespace

class ConvertAndSaveTest : public windowtests::WindowFixture {
    Q_OBJECT

private:
    // Presses a command's button and plays the script on what comes up.
    std::vector<Modal> press(platform::TButton* button, std::vector<ModalStep> steps) {
        ModalDriver script(std::move(steps), cancel());
        if (button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            button->click(); // the hidden commands have no place to be clicked at
        }
        return script.seen();
    }

    QString sizeCaption(qint64 size) const { return QStringLiteral("Размер: %1").arg(size); }

private slots:
    void init() {
        makeFolder();
        writeWorkedExample(path("example.bmp"));
        write("icon.ico", windowtests::iconFile(qRgb(0, 128, 128)));
        openWindow();
        load(path("example.bmp"));
        QCOMPARE(form()->Image1->size(), QSize(3, 2));
    }

    void cleanup() {
        closeWindow();
        removeFolder();
    }

    void convertsTheTableAndSavesIt_data() {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("lines");
        const QString opening = "<table width=3 height=2 border=0 cellspacing=0 cellpadding=0>";
        QTest::newRow("no options")
            << false << false << 242
            << QStringList{opening,
                           R"(<tr height="1"><td width=1 bgcolor="#FF0000"></td>)"
                           R"(<td width=1 bgcolor="#FF0000"></td><td width=1></td></tr>)",
                           R"(<tr height="1"><td></td><td bgcolor="#0000FF" colspan=2></td></tr>)",
                           "</table>"};
        QTest::newRow("Вертикаль and Горизонталь")
            << true << true << 288
            << QStringList{
                   opening,
                   R"(<tr height="50.00000%"><td width="33.33300%" bgcolor="#FF0000"></td>)"
                   R"(<td width="33.33300%" bgcolor="#FF0000"></td><td width="33.33300%"></td></tr>)",
                   R"(<tr height="50.00000%"><td></td><td bgcolor="#0000FF" colspan=2></td></tr>)",
                   "</table>"};
        // The visible "Горизонталь" box drives the widths on its own; the rows keep height 1.
        QTest::newRow("Горизонталь alone")
            << false << true << 272
            << QStringList{opening,
                           R"(<tr height="1"><td width="33.33300%" bgcolor="#FF0000"></td>)"
                           R"(<td width="33.33300%" bgcolor="#FF0000"></td>)"
                           R"(<td width="33.33300%"></td></tr>)",
                           R"(<tr height="1"><td></td><td bgcolor="#0000FF" colspan=2></td></tr>)",
                           "</table>"};
    }

    void convertsTheTableAndSavesIt() {
        QFETCH(bool, vertical);
        QFETCH(bool, horizontal);
        QFETCH(int, size);
        QFETCH(QStringList, lines);
        if (vertical) {
            QTest::mouseClick(form()->CheckBox1, Qt::LeftButton);
        }
        if (horizontal) {
            QTest::mouseClick(form()->CheckBox3, Qt::LeftButton);
        }
        QCOMPARE(form()->CheckBox1->isChecked(), vertical);
        QCOMPARE(form()->CheckBox3->isChecked(), horizontal);
        QVERIFY(!form()->CheckBox2->isVisible() && !form()->CheckBox2->isChecked());

        QString captionAtDialog;
        const QString file = path("table.htm");
        const auto seen = press(form()->Button2,
                                {confirmName(file, [&] { captionAtDialog = form()->caption(); })});

        QCOMPARE(seen.size(), std::size_t(1));
        QCOMPARE(seen[0].kind, Modal::FileDialog);
        QCOMPARE(seen[0].offeredName, QString()); // nothing confirmed yet in this run
        QCOMPARE(captionAtDialog, sizeCaption(size));
        QCOMPARE(form()->caption(), sizeCaption(size));
        const QByteArray expected = savedText(lines);
        QCOMPARE(expected.size(), size + 2 * lines.size());
        QCOMPARE(contentsOf(file), expected);
    }

    // The class number is random: it is checked by its form and by being the same in all three
    // places, and the caption's size follows its count of digits.
    void styleSheetCommandSavesTheStyledTable_data() {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<QString>("rowOpening");
        QTest::newRow("Вертикаль off") << false << "<tr>";
        QTest::newRow("Вертикаль on") << true << R"(<tr height="100%">)";
    }

    void styleSheetCommandSavesTheStyledTable() {
        QFETCH(bool, vertical);
        QFETCH(QString, rowOpening);
        form()->CheckBox1->setChecked(vertical);
        // Horizontal changes nothing in this conversion.
        form()->CheckBox3->setChecked(true);

        const QString file = path("styled.htm");
        const auto seen = press(form()->Button3, {confirmName(file)});
        QCOMPARE(seen.size(), std::size_t(1));
        QCOMPARE(seen[0].kind, Modal::FileDialog);

        const QString number = R"((0|[1-9][0-9]{0,4}))";
        const QString row = QRegularExpression::escape(rowOpening);
        const QRegularExpression pattern(
            "\\A<style type=\"text/css\">\r\n"
            "\\.z" +
            number +
            " tr \\{height:1;\\}\r\n"
            "\\.z" +
            number +
            " tr td \\{width:1;\\}\r\n"
            "</style>\r\n"
            "<table width=3 height=2 border=0 cellspacing=0 cellpadding=0 class=z" +
            number + ">\r\n" + row + "<td bgcolor=\"#FF0000\" colspan=2></td><td></td></tr>\r\n" +
            row +
            "<td></td><td bgcolor=\"#0000FF\" colspan=2></td></tr>\r\n"
            "</table>\r\n\\z");
        const QByteArray saved = contentsOf(file);
        const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(saved));
        QVERIFY2(match.hasMatch(), saved.constData());
        QCOMPARE(match.captured(2), match.captured(1));
        QCOMPARE(match.captured(3), match.captured(1));
        // Eight lines, each saved with CR LF.
        QCOMPARE(form()->caption(), sizeCaption(saved.size() - 8 * 2));
    }

    // The frame command, and the save dialog shared by the commands: the frame's dialog offers the
    // name confirmed for the table and replaces that file without asking.
    void frameCommandSavesTheFrameUnderTheSharedName() {
        const QString file = path("shared.htm");
        auto seen = press(form()->Button2, {confirmName(file)});
        QCOMPARE(seen.size(), std::size_t(1));
        QCOMPARE(contentsOf(file).size(), qsizetype(250));

        seen = press(form()->Button4, {confirmName(QString())});
        QCOMPARE(seen.size(), std::size_t(1));
        QCOMPARE(seen[0].kind, Modal::FileDialog);
        QCOMPARE(seen[0].offeredName, QString("shared.htm"));
        const QStringList lines{
            "<table width=3 height=2 border=0 cellspacing=0 cellpadding=0><tr><td>",
            "</td></tr></table>"};
        QCOMPARE(form()->caption(), sizeCaption(lines[0].size() + lines[1].size()));
        QCOMPARE(contentsOf(file), savedText(lines));
    }

    // Cancelling keeps the new caption and the output, and writes nothing; the next conversion
    // replaces the output.
    void cancellingWritesNothing() {
        QCOMPARE(form()->caption(), designedCaption);
        auto seen = press(form()->Button2, {cancel()});
        QCOMPARE(seen.size(), std::size_t(1));
        QCOMPARE(seen[0].kind, Modal::FileDialog);
        QCOMPARE(form()->caption(), sizeCaption(242));
        QCOMPARE(form()->Memo1->Lines.count(), 4);
        QCOMPARE(form()->Memo1->Lines.size(), std::int64_t(242));
        QCOMPARE(namesIn(folderPath()), QStringList({"example.bmp", "icon.ico"}));
        QVERIFY(form()->SaveDialog1->fileName().isEmpty());

        form()->CheckBox1->setChecked(true);
        form()->CheckBox3->setChecked(true);
        seen = press(form()->Button2, {cancel()});
        QCOMPARE(seen.size(), std::size_t(1));
        QCOMPARE(form()->caption(), sizeCaption(288));
        QCOMPARE(form()->Memo1->Lines.size(), std::int64_t(288));
        QCOMPARE(namesIn(folderPath()), QStringList({"example.bmp", "icon.ico"}));
    }

    // The old file is replaced as a whole, without a question, and keeps its mode bits (and its
    // owner, where the test may give the file away); no temporary file stays behind.
    void savingOverAnExistingFileReplacesIt() {
        const QString file = path("existing.htm");
        writeBytes(file, QByteArray(1000, 'x'));
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0640), 0);
        const bool asRoot = ::geteuid() == 0;
        const passwd* nobody = ::getpwnam("nobody");
        if (asRoot && nobody != nullptr) {
            QCOMPARE(::chown(QFile::encodeName(file).constData(), nobody->pw_uid, nobody->pw_gid),
                     0);
        }
        const struct stat before = statusOf(file);

        const auto seen = press(form()->Button2, {confirmName(file)});
        QCOMPARE(seen.size(), std::size_t(1)); // no question before replacing
        QCOMPARE(seen[0].kind, Modal::FileDialog);
        QCOMPARE(contentsOf(file).size(), qsizetype(250));
        const struct stat after = statusOf(file);
        QCOMPARE(after.st_mode & 07777, 0640u);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(namesIn(folderPath()), QStringList({"example.bmp", "existing.htm", "icon.ico"}));
    }

    // QSaveFile alone would rename its new file over a read-only one, since the folder is
    // writable; the command must refuse, as opening the file for writing would.
    void aReadOnlyFileIsNotReplaced() {
        OrdinaryUser user;
        if (!user.available()) {
            QSKIP("running as root with no user \"nobody\" to take the identity of");
        }
        // Anyone may create files in the folder: only the file's own mode can stop the save.
        QCOMPARE(::chmod(QFile::encodeName(folderPath()).constData(), 0777), 0);
        const QString file = path("readonly.htm");
        const QByteArray old = "the old contents\r\n";
        writeBytes(file, old);
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0444), 0);

        // Check that the refusal is really exercised under the identity the save runs as.
        user.enter();
        const bool folderWritable = ::euidaccess(QFile::encodeName(folderPath()), W_OK) == 0;
        const bool fileWritable = ::euidaccess(QFile::encodeName(file), W_OK) == 0;
        user.leave();
        QVERIFY(folderWritable);
        QVERIFY(!fileWritable);

        const auto seen = press(form()->Button2, {confirmName(file, [&] { user.enter(); }),
                                                  pressOk([&] { user.leave(); })});
        user.leave();
        QCOMPARE(seen.size(), std::size_t(2));
        QCOMPARE(seen[1].kind, Modal::MessageBox);
        QCOMPARE(seen[1].title, QString("Quadrino"));
        QCOMPARE(seen[1].text, "Cannot create file \"" + file + "\". Permission denied.");
        QCOMPARE(form()->caption(), sizeCaption(242));
        QCOMPARE(form()->Memo1->Lines.size(), std::int64_t(242));
        QCOMPARE(contentsOf(file), old);
        QCOMPARE(statusOf(file).st_mode & 07777, 0444u);
        QCOMPARE(namesIn(folderPath()), QStringList({"example.bmp", "icon.ico", "readonly.htm"}));
    }

    void aFileInAMissingFolderCannotBeCreated() {
        const QString file = path("missing/table.htm");
        const auto seen = press(form()->Button2, {confirmName(file), pressOk()});
        QCOMPARE(seen.size(), std::size_t(2));
        QCOMPARE(seen[1].kind, Modal::MessageBox);
        QCOMPARE(seen[1].text, "Cannot create file \"" + file + "\". No such file or directory.");
        QCOMPARE(form()->caption(), sizeCaption(242));
    }

    // A disk that fills up half-way: the error comes up and the named file keeps its old contents
    // (or never appears), with no truncated copy anywhere.
    void aFullDiskLeavesTheOldFileIntact_data() {
        QTest::addColumn<bool>("existing");
        QTest::newRow("over an existing file") << true;
        QTest::newRow("a new file") << false;
    }

    void aFullDiskLeavesTheOldFileIntact() {
        QFETCH(bool, existing);
        const QString file = path("full.htm");
        const QByteArray old = "old\r\n";
        if (existing) {
            writeBytes(file, old);
        }
        const QStringList before = namesIn(folderPath());

        FileSizeLimit limit;
        const auto seen = press(form()->Button2, {confirmName(file, [&] { limit.impose(100); }),
                                                  pressOk([&] { limit.lift(); })});
        limit.lift();
        QCOMPARE(seen.size(), std::size_t(2));
        QCOMPARE(seen[1].kind, Modal::MessageBox);
        QCOMPARE(seen[1].text, QString("Stream write error."));
        QCOMPARE(form()->caption(), sizeCaption(242));
        QCOMPARE(form()->Memo1->Lines.size(), std::int64_t(242));
        QCOMPARE(QFile::exists(file), existing);
        if (existing) {
            QCOMPARE(contentsOf(file), old);
        }
        QCOMPARE(namesIn(folderPath()), before);
    }

    // An icon can be shown but its pixels cannot be read: the commands that read pixels stop with
    // the error, keep the caption and open no save dialog. The frame reads no pixel and works.
    void anIconIsNotConverted() {
        auto seen = press(form()->Button2, {cancel()});
        QCOMPARE(form()->caption(), sizeCaption(242));
        load(path("icon.ico"));
        QCOMPARE(form()->Image1->size(), QSize(16, 16));

        for (platform::TButton* button : {form()->Button2, form()->Button3}) {
            seen = press(button, {pressOk()});
            QCOMPARE(seen.size(), std::size_t(1));
            QCOMPARE(seen[0].kind, Modal::MessageBox);
            QCOMPARE(seen[0].title, QString("Quadrino"));
            QCOMPARE(seen[0].text, bitmapOnly);
            QCOMPARE(form()->caption(), sizeCaption(242));
        }

        seen = press(form()->Button4, {cancel()});
        QCOMPARE(seen.size(), std::size_t(1));
        QCOMPARE(seen[0].kind, Modal::FileDialog);
        const int frameSize =
            int(std::strlen("<table width=16 height=16 border=0 cellspacing=0 cellpadding=0>"
                            "<tr><td></td></tr></table>"));
        QCOMPARE(form()->caption(), sizeCaption(frameSize));
        QCOMPARE(namesIn(folderPath()), QStringList({"example.bmp", "icon.ico"}));
    }
};

QUADRINO_WINDOW_TEST_MAIN(ConvertAndSaveTest)
#include "ConvertAndSaveTest.moc"
