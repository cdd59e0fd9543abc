// SPDX-License-Identifier: GPL-2.0-or-later

// Replacing a file: nothing changes before commit() or on a failure, a replaced file keeps its mode
// and owner, links lead to the file replaced, and what cannot be replaced is written in place.

#include "files/ReplacedFile.h"

#include "FileTestSupport.h"
#include "files/FileDescriptor.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files::testing {
namespace {

namespace fs = std::filesystem;
using Step = FileError::Step;
using Names = std::vector<std::string>;

void replace(const fs::path& path, const std::string& text, ReaderWait wait = ReaderWait::Wait) {
    ReplacedFile file(path, wait);
    file.write(text.data(), text.size());
    file.commit();
}

// Runs the call as an unprivileged user when the test runs as root, to whom every mode bit gives
// way; as anyone else, as that user. Root's identity comes back however the call ends.
template <typename Call> void asOrdinaryUser(Call&& call) {
    struct Identity {
        bool changed = false;
        ~Identity() {
            if (changed) {
                EXPECT_EQ(::seteuid(0), 0);
                EXPECT_EQ(::setegid(0), 0);
            }
        }
    } identity;
    if (::geteuid() == 0) {
        ASSERT_EQ(::setegid(65534), 0);
        ASSERT_EQ(::seteuid(65534), 0);
        identity.changed = true;
    }
    call();
}

TEST(ReplacedFile, TheTargetChangesOnlyAtCommit) {
    const ScratchFolder folder;
    {
        ReplacedFile file(folder / "new.html", ReaderWait::Wait);
        file.write("<table>\r\n", 9);
        file.write("</table>\r\n", 10);
        EXPECT_FALSE(file.inPlace());
        EXPECT_FALSE(fs::exists(folder / "new.html"));
        file.commit();
    }
    EXPECT_EQ(contentsOf(folder / "new.html"), "<table>\r\n</table>\r\n");

    writeText(folder / "old.html", "old contents");
    {
        ReplacedFile file(folder / "old.html");
        file.write("new", 3);
        EXPECT_EQ(contentsOf(folder / "old.html"), "old contents");
    } // given up without commit()
    EXPECT_EQ(contentsOf(folder / "old.html"), "old contents");
    EXPECT_EQ(folder.names(), (Names{"new.html", "old.html"}));
}

// Every permission bit comes back, set-id bits too (changing the owner clears them), and so do
// the owner and group where the system lets the writer give them.
TEST(ReplacedFile, KeepsModeAndOwner) {
    const ScratchFolder folder;
    for (const mode_t mode : {0640u, 0604u, 0751u, 0400u, 04755u, 02750u}) {
        SCOPED_TRACE(mode);
        writeText(folder / "kept.html", "old");
        ASSERT_EQ(::chmod((folder / "kept.html").c_str(), mode), 0);
        replace(folder / "kept.html", "new");
        EXPECT_EQ(contentsOf(folder / "kept.html"), "new");
        EXPECT_EQ(linkStatusOf(folder / "kept.html").st_mode & 07777, mode);
    }
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((folder / "kept.html").c_str(), 65534, 65534), 0);
        replace(folder / "kept.html", "owned");
        EXPECT_EQ(linkStatusOf(folder / "kept.html").st_uid, 65534u);
        EXPECT_EQ(linkStatusOf(folder / "kept.html").st_gid, 65534u);
    }
    EXPECT_EQ(folder.names(), Names{"kept.html"});
}

// Renaming needs only the folder's permission; a file its user may not write stays as it is.
TEST(ReplacedFile, RefusesAFileTheWriterMayNotWrite) {
    const ScratchFolder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    writeText(folder / "readonly.html", "old");
    ASSERT_EQ(::chmod((folder / "readonly.html").c_str(), 0444), 0);
    Failure failure;
    asOrdinaryUser([&] { failure = failureOf([&] { replace(folder / "readonly.html", "new"); }); });
    EXPECT_EQ(failure, (Failure{EACCES, Step::Opening}));
    EXPECT_EQ(contentsOf(folder / "readonly.html"), "old");
    EXPECT_EQ(folder.names(), Names{"readonly.html"});
}

// A link stays a link and the file at its end is replaced, wherever that is; a dangling link, even
// through other dangling links, gets the file at its end created.
TEST(ReplacedFile, FollowsSymbolicLinks) {
    const ScratchFolder folder;
    fs::create_directory(folder / "sub");
    writeText(folder / "sub/target.html", "old");
    ASSERT_EQ(::chmod((folder / "sub/target.html").c_str(), 0604), 0);
    fs::create_symlink("sub/target.html", folder / "relative.html");
    fs::create_symlink(folder / "relative.html", folder / "absolute.html");

    replace(folder / "absolute.html", "through two links");
    EXPECT_EQ(contentsOf(folder / "sub/target.html"), "through two links");
    EXPECT_EQ(linkStatusOf(folder / "sub/target.html").st_mode & 07777, 0604u);
    EXPECT_EQ(fs::read_symlink(folder / "absolute.html"), folder / "relative.html");
    EXPECT_EQ(fs::read_symlink(folder / "relative.html"), "sub/target.html");

    fs::create_symlink("sub/later.html", folder / "first.html");
    fs::create_symlink("../second.html", folder / "sub/later.html");
    replace(folder / "first.html", "created");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "first.html")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "sub/later.html")));
    EXPECT_EQ(contentsOf(folder / "second.html"), "created");
    EXPECT_EQ(folder.names(),
              (Names{"absolute.html", "first.html", "relative.html", "second.html", "sub"}));
    EXPECT_EQ(contentsOf(folder / "sub/later.html"), "created");

    fs::create_symlink("loop.html", folder / "loop.html");
    EXPECT_EQ(failureOf([&] { replace(folder / "loop.html", "x"); }).error, ELOOP);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "loop.html")));
}

struct RefusedCase {
    const char* name;
    const char* path; // inside the scratch folder
    int error;
};

class RefusesTarget : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusesTarget, BeforeWritingAndLeavesTheFolderAsItWas) {
    const ScratchFolder folder;
    fs::create_directory(folder / "folder");
    fs::create_symlink("folder", folder / "folder-link");
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0644), 0);
    writeText(folder / "plain.txt", "plain");
    const Names before = folder.names();

    // A FIFO nobody reads fails at once when told not to wait, instead of hanging.
    const Failure failure =
        failureOf([&] { ReplacedFile(folder / GetParam().path, ReaderWait::Fail); });
    EXPECT_EQ(failure, (Failure{GetParam().error, Step::Opening}));
    EXPECT_EQ(folder.names(), before);
    EXPECT_TRUE(S_ISFIFO(linkStatusOf(folder / "pipe").st_mode));
    EXPECT_EQ(contentsOf(folder / "plain.txt"), "plain");
    EXPECT_TRUE(fs::is_empty(folder / "folder"));
}

INSTANTIATE_TEST_SUITE_P(
    Targets, RefusesTarget,
    ::testing::Values(RefusedCase{"Folder", "folder", EISDIR},
                      RefusedCase{"LinkToAFolder", "folder-link", EISDIR},
                      RefusedCase{"PipeThatNobodyReads", "pipe", ENXIO},
                      RefusedCase{"InAMissingFolder", "missing/table.html", ENOENT},
                      RefusedCase{"UnderAPlainFile", "plain.txt/table.html", ENOTDIR}),
    [](const auto& info) { return std::string(info.param.name); });

// A device or a pipe cannot be replaced by a regular file: the bytes go straight into it and it
// stays what it was.
TEST(ReplacedFile, WritesDevicesAndPipesInPlace) {
    const ScratchFolder folder;
    // The system's own devices are written as an ordinary user, who may not create files in /dev:
    // should the rule ever break, the test fails instead of replacing them for the whole machine.
    asOrdinaryUser([] {
        ReplacedFile null("/dev/null");
        EXPECT_TRUE(null.inPlace());
        null.write("text", 4);
        null.commit();
    });
    EXPECT_TRUE(S_ISCHR(linkStatusOf("/dev/null").st_mode));

    // More than a pipe holds, so the writer waits for the reader part of the way.
    const std::string text(1 << 20, 'p');
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    for (const ReaderWait wait : {ReaderWait::Wait, ReaderWait::Fail}) {
        const FileDescriptor reader(::open((folder / "pipe").c_str(), O_RDONLY | O_NONBLOCK));
        ASSERT_GE(reader.get(), 0);
        ASSERT_EQ(::fcntl(reader.get(), F_SETFL, 0), 0);
        // A FIFO reads as ended while no writer has it open: this one holds it open until the
        // replacement is done, so the reader cannot stop before the writer has begun.
        FileDescriptor holder(::open((folder / "pipe").c_str(), O_WRONLY | O_NONBLOCK));
        ASSERT_GE(holder.get(), 0);
        std::string received;
        std::thread reading([&] {
            char buffer[65536];
            for (ssize_t got; (got = ::read(reader.get(), buffer, sizeof buffer)) > 0;) {
                received.append(buffer, static_cast<std::size_t>(got));
            }
        });
        replace(folder / "pipe", text, wait);
        holder.reset();
        reading.join();
        EXPECT_EQ(received.size(), text.size());
        EXPECT_EQ(received, text);
    }
    EXPECT_TRUE(S_ISFIFO(linkStatusOf(folder / "pipe").st_mode));
    EXPECT_EQ(folder.names(), Names{"pipe"});

    // A reader that goes away is an error of this output, not a signal that ends the process.
    {
        FileDescriptor reader(::open((folder / "pipe").c_str(), O_RDONLY | O_NONBLOCK));
        ASSERT_GE(reader.get(), 0);
        ReplacedFile file(folder / "pipe", ReaderWait::Fail);
        reader.reset();
        EXPECT_EQ(failureOf([&] { file.write("x", 1); }), (Failure{EPIPE, Step::Writing}));
        sigset_t pending;
        sigpending(&pending);
        EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    }

    // Nothing is held back in place: a full device fails while writing.
    asOrdinaryUser([] {
        ReplacedFile full("/dev/full");
        EXPECT_EQ(failureOf([&] { full.write("x", 1); }), (Failure{ENOSPC, Step::Writing}));
    });
}

// A disk that fills half-way, as a file size limit imitates: the write fails and neither the old
// file nor the folder shows a trace of it.
TEST(ReplacedFile, AFailedWriteLeavesTheTargetAndNoStrayFile) {
    const ScratchFolder folder;
    writeText(folder / "out.html", "old contents");
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    limited.rlim_cur = 4096;
    Failure existing;
    Failure fresh;
    const std::string text(10000, 't');
    if (::setrlimit(RLIMIT_FSIZE, &limited) == 0) {
        existing = failureOf([&] { replace(folder / "out.html", text); });
        fresh = failureOf([&] { replace(folder / "new.html", text); });
        ::setrlimit(RLIMIT_FSIZE, &old);
    }
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(existing, (Failure{EFBIG, Step::Writing}));
    EXPECT_EQ(fresh, (Failure{EFBIG, Step::Writing}));
    EXPECT_EQ(contentsOf(folder / "out.html"), "old contents");
    EXPECT_EQ(folder.names(), Names{"out.html"});
}

// The finished file cannot be put in place (a folder took the target's name meanwhile): the
// temporary name it was given for the rename goes too.
TEST(ReplacedFile, AFailedCommitLeavesNoStrayFile) {
    const ScratchFolder folder;
    writeText(folder / "out.html", "old");
    const Failure failure = failureOf([&] {
        ReplacedFile file(folder / "out.html");
        file.write("new", 3);
        fs::remove(folder / "out.html");
        fs::create_directory(folder / "out.html");
        file.commit();
    });
    EXPECT_EQ(failure, (Failure{EISDIR, Step::Committing}));
    EXPECT_EQ(folder.names(), Names{"out.html"});
    EXPECT_TRUE(fs::is_directory(folder / "out.html"));
}

// Short writes are carried on until every byte is out.
TEST(WriteAll, SendsEveryByteThroughAPipe) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    FileDescriptor readEnd(ends[0]);
    FileDescriptor writeEnd(ends[1]);
    std::string text(3 << 20, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char>(i * 7 % 251);
    }
    std::string received;
    std::thread reading([&] {
        char buffer[4096];
        for (ssize_t got; (got = ::read(readEnd.get(), buffer, sizeof buffer)) > 0;) {
            received.append(buffer, static_cast<std::size_t>(got));
        }
    });
    writeAll(writeEnd.get(), text.data(), text.size());
    writeEnd.reset();
    reading.join();
    EXPECT_TRUE(received == text) << received.size() << " of " << text.size() << " bytes";

    EXPECT_EQ(failureOf([&] { writeAll(-1, "x", 1); }), (Failure{EBADF, Step::Writing}));
}

} // namespace
} // namespace files::testing
