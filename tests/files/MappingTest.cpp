// SPDX-License-Identifier: GPL-2.0-or-later

// Mapping a descriptor: its bytes from a file and a memfd, the protection and sharing asked for,
// what is refused, and the pages surviving a move or a hand-over.

#include "files/Mapping.h"

#include "FileTestSupport.h"
#include "files/FileDescriptor.h"

#include <cerrno>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files::testing {
namespace {

// More than a page, with a NUL and bytes above 127, so no text function ends it early.
std::string pageAndMore() {
    std::string bytes(5000, 'x');
    bytes[10] = '\0';
    bytes[4999] = '\xff';
    return bytes;
}

std::string textOf(std::span<const unsigned char> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

FileDescriptor openForReading(const std::filesystem::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    EXPECT_GE(fd.get(), 0) << path;
    return fd;
}

FileDescriptor memfdHolding(const std::string& bytes) {
    FileDescriptor fd(::memfd_create("mapping-test", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    EXPECT_GE(fd.get(), 0);
    writeAll(fd.get(), bytes.data(), bytes.size());
    return fd;
}

TEST(Mapping, HoldsTheWholeContentsOfAFileAndOfAMemfd) {
    const ScratchFolder folder;
    const std::string bytes = pageAndMore();
    writeText(folder / "picture.bmp", bytes);
    const FileDescriptor file = openForReading(folder / "picture.bmp");
    // The memfd's offset is at its end after writing: the mapping must not start from there.
    const FileDescriptor memory = memfdHolding(bytes);

    for (const int fd : {file.get(), memory.get()}) {
        const Mapping mapping(fd, PROT_READ, MAP_PRIVATE);
        EXPECT_EQ(textOf(mapping.bytes()), bytes);
        EXPECT_EQ(mapping.size(), bytes.size());
    }

    // The descriptor may go first: the pages stay.
    std::optional<Mapping> outlives;
    {
        const FileDescriptor again = openForReading(folder / "picture.bmp");
        outlives.emplace(again.get(), PROT_READ, MAP_PRIVATE);
    }
    EXPECT_EQ(textOf(outlives->bytes()), bytes);

    writeText(folder / "empty.bmp", "");
    const FileDescriptor empty = openForReading(folder / "empty.bmp");
    const Mapping nothing(empty.get(), PROT_READ, MAP_PRIVATE);
    EXPECT_TRUE(nothing.bytes().empty());
    EXPECT_EQ(nothing.data(), nullptr);
}

// The renderer draws through a shared mapping into the window's memfd; the window reads it through
// a private one and must not write back. Both depend on the flags reaching mmap.
TEST(Mapping, SharesWritesOnlyWhenAskedTo) {
    const FileDescriptor memory = memfdHolding(std::string(100, 'a'));
    const auto byteInFile = [&] {
        char byte = 0;
        EXPECT_EQ(::pread(memory.get(), &byte, 1, 42), 1);
        return byte;
    };
    {
        const Mapping shared(memory.get(), PROT_READ | PROT_WRITE, MAP_SHARED);
        shared.data()[42] = 's';
    }
    EXPECT_EQ(byteInFile(), 's');
    {
        const Mapping copy(memory.get(), PROT_READ | PROT_WRITE, MAP_PRIVATE);
        copy.data()[42] = 'p';
        EXPECT_EQ(copy.data()[42], 'p');
    }
    EXPECT_EQ(byteInFile(), 's');

    // A descriptor open for reading only cannot give writable shared pages.
    const ScratchFolder folder;
    writeText(folder / "read-only.bmp", "abc");
    const FileDescriptor readOnly = openForReading(folder / "read-only.bmp");
    EXPECT_EQ(failureOf([&] { Mapping(readOnly.get(), PROT_READ | PROT_WRITE, MAP_SHARED); }).error,
              EACCES);
}

TEST(Mapping, RefusesWhatIsNotARegularFile) {
    const ScratchFolder folder;
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "folder");
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    const FileDescriptor pipeRead(pipeEnds[0]);
    const FileDescriptor pipeWrite(pipeEnds[1]);
    ASSERT_EQ(::write(pipeWrite.get(), "bytes", 5), 5); // waiting bytes give a pipe no size

    const FileDescriptor fifo = openForReading(folder / "pipe");
    const FileDescriptor device = openForReading("/dev/zero");
    const FileDescriptor directory(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY));
    const struct {
        const char* what;
        int fd;
        int error;
    } cases[] = {
        {"named pipe", fifo.get(), EINVAL}, {"pipe", pipeRead.get(), EINVAL},
        {"device", device.get(), EINVAL},   {"directory", directory.get(), EISDIR},
        {"no descriptor", -1, EBADF},
    };
    for (const auto& refused : cases) {
        EXPECT_EQ(failureOf([&] { Mapping(refused.fd, PROT_READ, MAP_PRIVATE); }).error,
                  refused.error)
            << refused.what;
    }
}

TEST(Mapping, KeepsItsPagesWhenMovedAndHandedOver) {
    const std::string first = pageAndMore();
    const std::string second(3, 'z');
    const FileDescriptor firstMemory = memfdHolding(first);
    const FileDescriptor secondMemory = memfdHolding(second);

    Mapping mapping(firstMemory.get(), PROT_READ, MAP_PRIVATE);
    Mapping moved(std::move(mapping));
    EXPECT_TRUE(mapping.bytes().empty());
    EXPECT_EQ(textOf(moved.bytes()), first);

    // Assigning over a mapping gives up the old pages and takes the other's.
    Mapping other(secondMemory.get(), PROT_READ, MAP_PRIVATE);
    moved = std::move(other);
    EXPECT_TRUE(other.bytes().empty());
    EXPECT_EQ(textOf(moved.bytes()), second);

    // Released pages outlive the object: reading them after it is gone must not fault, and the
    // new owner's munmap must be the only one.
    std::span<unsigned char> released;
    {
        Mapping handedOver(firstMemory.get(), PROT_READ, MAP_PRIVATE);
        released = handedOver.release();
        EXPECT_TRUE(handedOver.bytes().empty());
        EXPECT_EQ(handedOver.data(), nullptr);
    }
    EXPECT_EQ(textOf(released), first);
    EXPECT_EQ(::munmap(released.data(), released.size()), 0);
}

} // namespace
} // namespace files::testing
