// SPDX-License-Identifier: GPL-2.0-or-later

// Saving a file: what a replaced file keeps, where a symbolic link sends the text, what is written
// in place, and the targets that are refused with the system's reason.

#include "platform/FileWriting.h"

#include "platform/Exception.h"
#include "tests/window/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using windowtests::contentsOf;
using windowtests::namesIn;
using windowtests::writeBytes;

struct stat linkStatusOf(const QString& path) {
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

// The message writeFile fails with, or an empty text when it does not fail.
QString failureOf(const QString& path, std::string_view text) {
    try {
        platform::writeFile(path, text);
    } catch (const platform::Exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

class FileWritingTest : public windowtests::WindowFixture {
    Q_OBJECT

private slots:
    void init() { makeFolder(); }
    void cleanup() { removeFolder(); }

    void createsTheFileWithExactlyTheText() {
        const QByteArray text("<table>\r\n\0binary\xff\r\n", 19);
        QCOMPARE(failureOf(path("new.htm"), {text.constData(), std::size_t(text.size())}),
                 QString());
        QCOMPARE(contentsOf(path("new.htm")), text);
        QCOMPARE(failureOf(path("empty.htm"), {}), QString());
        QVERIFY(QFile::exists(path("empty.htm")));
        QCOMPARE(QFileInfo(path("empty.htm")).size(), 0);
    }

    // QSaveFile alone turns a read-only file that root replaces into 0644; every bit must stay.
    void aReplacedFileKeepsItsMode_data() {
        QTest::addColumn<unsigned>("mode");
        QTest::addColumn<bool>("rootOnly");
        QTest::newRow("0640") << 0640u << false;
        QTest::newRow("0604") << 0604u << false;
        QTest::newRow("0751") << 0751u << false;
        QTest::newRow("0444, writable only for root") << 0444u << true;
        QTest::newRow("0400, writable only for root") << 0400u << true;
    }

    void aReplacedFileKeepsItsMode() {
        QFETCH(unsigned, mode);
        QFETCH(bool, rootOnly);
        if (rootOnly && ::geteuid() != 0) {
            QSKIP("only root may write a file without write permission");
        }
        const QString file = path("kept.htm");
        writeBytes(file, QByteArray(100, 'x'));
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode), 0);
        QCOMPARE(failureOf(file, "new"), QString());
        QCOMPARE(contentsOf(file), QByteArray("new"));
        QCOMPARE(linkStatusOf(file).st_mode & 07777, mode);
        QCOMPARE(namesIn(folderPath()), QStringList{"kept.htm"});
    }

    // A symbolic link stays a link and the file it points at gets the text (keeping its mode), as
    // writing through the link in place would; a dangling link gets its target created.
    void aSymbolicLinkIsKeptAndItsTargetWritten() {
        writeBytes(path("target.htm"), "old");
        QCOMPARE(::chmod(QFile::encodeName(path("target.htm")).constData(), 0604), 0);
        QCOMPARE(::symlink("target.htm", QFile::encodeName(path("link.htm")).constData()), 0);
        QCOMPARE(failureOf(path("link.htm"), "through the link"), QString());
        QVERIFY(S_ISLNK(linkStatusOf(path("link.htm")).st_mode));
        QCOMPARE(QFile::symLinkTarget(path("link.htm")), path("target.htm"));
        QCOMPARE(contentsOf(path("target.htm")), QByteArray("through the link"));
        QCOMPARE(linkStatusOf(path("target.htm")).st_mode & 07777, 0604u);

        QCOMPARE(::symlink("later.htm", QFile::encodeName(path("dangling.htm")).constData()), 0);
        QCOMPARE(failureOf(path("dangling.htm"), "created"), QString());
        QVERIFY(S_ISLNK(linkStatusOf(path("dangling.htm")).st_mode));
        QCOMPARE(contentsOf(path("later.htm")), QByteArray("created"));
        QCOMPARE(namesIn(folderPath()),
                 QStringList({"dangling.htm", "later.htm", "link.htm", "target.htm"}));
    }

    void targetsThatCannotBeCreated_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder") << "folder"
                                  << "Is a directory";
        QTest::newRow("a link to a folder") << "folder-link"
                                            << "Is a directory";
        QTest::newRow("a pipe that no program reads") << "pipe"
                                                      << "No such device or address";
        QTest::newRow("in a missing folder") << "missing/table.htm"
                                             << "No such file or directory";
        QTest::newRow("under a plain file") << "plain.txt/table.htm"
                                            << "Not a directory";
    }

    void targetsThatCannotBeCreated() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QVERIFY(QDir(folderPath()).mkdir("folder"));
        QCOMPARE(::symlink("folder", QFile::encodeName(path("folder-link")).constData()), 0);
        QCOMPARE(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0644), 0);
        writeBytes(path("plain.txt"), "plain");
        const QStringList before = namesIn(folderPath());

        QCOMPARE(failureOf(path(name), "text"),
                 "Cannot create file \"" + path(name) + "\". " + reason);
        QCOMPARE(namesIn(folderPath()), before);
        QVERIFY(S_ISFIFO(linkStatusOf(path("pipe")).st_mode));
        QCOMPARE(contentsOf(path("plain.txt")), QByteArray("plain"));
        QVERIFY(namesIn(path("folder")).isEmpty());
    }

    // What cannot be replaced by a regular file is written in place and stays what it was: a
    // device, and a pipe while a program reads it.
    void devicesAndReadPipesAreWrittenInPlace() {
        // As an ordinary user, who may not create files in /dev: should the rule ever break, the
        // test fails instead of replacing the machine's /dev/null.
        const bool root = ::geteuid() == 0;
        QVERIFY(!root || (::setegid(65534) == 0 && ::seteuid(65534) == 0));
        const QString failure = failureOf("/dev/null", "text");
        QVERIFY(!root || (::seteuid(0) == 0 && ::setegid(0) == 0));
        QCOMPARE(failure, QString());
        QVERIFY(S_ISCHR(linkStatusOf("/dev/null").st_mode));

        const QByteArray pipe = QFile::encodeName(path("pipe"));
        QCOMPARE(::mkfifo(pipe.constData(), 0644), 0);
        const int reader = ::open(pipe.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(reader >= 0);
        QCOMPARE(failureOf(path("pipe"), "through the pipe"), QString());
        char received[64] = {};
        const ssize_t got = ::read(reader, received, sizeof received);
        ::close(reader);
        QCOMPARE(QByteArray(received, int(got)), QByteArray("through the pipe"));
        QVERIFY(S_ISFIFO(linkStatusOf(path("pipe")).st_mode));
        QCOMPARE(namesIn(folderPath()), QStringList{"pipe"});
    }

    // The message names the file by its full path, whatever the name given.
    void theMessageShowsTheFullPath() {
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folderPath()));
        const QString current = QDir::currentPath();
        const QString failure = failureOf("missing/../missing/x.htm", "text");
        QVERIFY(QDir::setCurrent(previous));
        QCOMPARE(failure,
                 "Cannot create file \"" + current + "/missing/x.htm\". No such file or directory");
    }

    void theSystemsReasonLosesItsTrailingPunctuation_data() {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("plain") << "Permission denied"
                               << "Permission denied";
        QTest::newRow("full stop and line end") << "Access is denied.\r\n"
                                                << "Access is denied";
        QTest::newRow("blanks and stops mixed") << "Disk full . .\t \n"
                                                << "Disk full";
        QTest::newRow("stops inside stay") << "e.g. this"
                                           << "e.g. this";
        QTest::newRow("nothing left") << " .\r\n"
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void theSystemsReasonLosesItsTrailingPunctuation() {
        QFETCH(QString, reason);
        QFETCH(QString, trimmed);
        QCOMPARE(platform::trimmedReason(reason), trimmed);
    }
};

QTEST_GUILESS_MAIN(FileWritingTest)
#include "FileWritingTest.moc"
