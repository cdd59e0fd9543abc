// SPDX-License-Identifier: GPL-2.0-or-later

// Mapping a file: its bytes, and what is refused rather than mapped or waited on.

#include "files/MappedFile.h"

#include "FileTestSupport.h"

#include <cerrno>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace files::testing {
namespace {

std::string textOf(const MappedFile& file) {
    return {reinterpret_cast<const char*>(file.bytes().data()), file.bytes().size()};
}

TEST(MappedFile, HoldsTheFilesBytesAndKeepsThemWhenMoved) {
    const ScratchFolder folder;
    // More than a page, with a NUL and bytes above 127, so no text function ends it early.
    std::string bytes(5000, 'x');
    bytes[10] = '\0';
    bytes[4999] = '\xff';
    writeText(folder / "picture.bmp", bytes);

    MappedFile mapped(folder / "picture.bmp");
    EXPECT_EQ(textOf(mapped), bytes);
    const MappedFile moved(std::move(mapped));
    EXPECT_TRUE(mapped.bytes().empty());
    EXPECT_EQ(textOf(moved), bytes);

    writeText(folder / "empty.bmp", "");
    EXPECT_TRUE(MappedFile(folder / "empty.bmp").bytes().empty());
}

// A FIFO with no writer must be refused, not waited on: opening it for reading would block.
TEST(MappedFile, RefusesWhatIsNotARegularFile) {
    const ScratchFolder folder;
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "folder");
    const auto failure = [](const std::filesystem::path& path) {
        return failureOf([&] { MappedFile{path}; }).error;
    };
    EXPECT_EQ(failure(folder / "pipe"), EINVAL);
    EXPECT_EQ(failure("/dev/null"), EINVAL);
    EXPECT_EQ(failure(folder / "folder"), EISDIR);
    EXPECT_EQ(failure(folder / "missing.bmp"), ENOENT);
    EXPECT_EQ(failure(folder / "missing/picture.bmp"), ENOENT);
}

} // namespace
} // namespace files::testing
