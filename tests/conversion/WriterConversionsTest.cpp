// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/Conversions.h"
#include "tests/conversion/TestPictures.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quadrino {
namespace {

using test::blue;
using test::red;
using test::white;

// Keeps every chunk it is handed, so a test sees both the bytes and how they were cut.
class RecordingSink final : public ByteSink {
public:
    // Copies the bytes, so the record stays valid when the writer fills its buffer again.
    void write(const char* data, std::size_t size) override {
        chunks.emplace_back(data, size);
        text.append(data, size);
    }
    std::vector<std::string> chunks;
    // Grows across conversions until a test clears it.
    std::string text;
};

// Accepts a fixed number of bytes, then fails like a full disk.
class FullDiskSink final : public ByteSink {
public:
    explicit FullDiskSink(std::size_t room)
        : m_room(room) {}
    void write(const char*, std::size_t size) override {
        // A chunk that does not fit is refused whole. Checking first also keeps the unsigned
        // subtraction below from wrapping round.
        if (size > m_room) {
            throw std::runtime_error("No space left on device");
        }
        m_room -= size;
    }

private:
    std::size_t m_room;
};

MemoryPicture noisyPicture(int width, int height, unsigned seed) {
    MemoryPicture picture(width, height);
    // The raw engine output is used without a distribution, so a seed gives the same picture with
    // any standard library.
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Few colours, so runs of every length occur, the background among them.
            const ColorValue palette[] = {white, red, blue, 0x00FF00};
            picture.setPixel(x, y, palette[random() % 4]);
        }
    }
    return picture;
}

struct WriterCase {
    const char* name;
    std::size_t capacity; // the writer's buffer: tiny ones drain in the middle of rows
    bool vertical;
    bool horizontal;
};

// Holds no state; it exists to hand each WriterCase to the test body.
class WriterConversions : public ::testing::TestWithParam<WriterCase> {};

// The text written through a writer must be the buffer's saved text byte for byte and report the
// same size, however the writer's buffer cuts the rows.
TEST_P(WriterConversions, MatchTheBufferByteForByte) {
    const WriterCase& c = GetParam();
    const MemoryPicture picture = noisyPicture(37, 11, 7);
    // The same number for both conversions, so that a difference in the text can only come from
    // the way it was written.
    const auto fixedNumber = [] { return 4711; };

    OutputBuffer buffer;
    RecordingSink sink;
    {
        convert(picture,
                {.mode = Mode::Table,
                 .background = Background::color(white),
                 .percentRowHeights = c.vertical,
                 .percentColumnWidths = c.horizontal},
                buffer);
        // Each mode gets a new writer, because size, count and bytes add up over a writer's life
        // and are compared with a buffer that starts afresh.
        LineWriter writer(sink, c.capacity);
        convert(picture,
                {.mode = Mode::Table,
                 .background = Background::color(white),
                 .percentRowHeights = c.vertical,
                 .percentColumnWidths = c.horizontal},
                writer);
        // No finish() is called here, so the conversion itself must have passed on what was still
        // in the writer's buffer.
        EXPECT_EQ(sink.text, buffer.savedText());
        EXPECT_EQ(writer.size(), buffer.size());
        EXPECT_EQ(writer.count(), buffer.count());
        // bytes() includes the line ends, in contrast to size(), so it matches the length of the
        // text in the sink.
        EXPECT_EQ(writer.bytes(), static_cast<std::int64_t>(sink.text.size()));
    }
    // The sink appends, so the table text has to go before the next mode is compared. The recorded
    // chunks are not used in this test.
    sink.text.clear();
    {
        convert(picture,
                {.mode = Mode::StyleSheet,
                 .background = Background::color(red),
                 .percentRowHeights = c.vertical,
                 .classNumber = fixedNumber},
                buffer);
        LineWriter writer(sink, c.capacity);
        convert(picture,
                {.mode = Mode::StyleSheet,
                 .background = Background::color(red),
                 .percentRowHeights = c.vertical,
                 .classNumber = fixedNumber},
                writer);
        EXPECT_EQ(sink.text, buffer.savedText());
        EXPECT_EQ(writer.size(), buffer.size());
    }
    sink.text.clear();
    {
        // The third mode takes neither background nor size options, so it is the same conversion
        // in each case and only the capacity varies.
        convert(picture, {.mode = Mode::Frame}, buffer);
        LineWriter writer(sink, c.capacity);
        convert(picture, {.mode = Mode::Frame}, writer);
        EXPECT_EQ(sink.text, buffer.savedText());
        EXPECT_EQ(writer.size(), buffer.size());
    }
}

// The four cases cover each pair of height and width options once, each with a different capacity.
// With one byte of capacity no line fits the buffer, while the default holds this kind of output
// in few pieces.
INSTANTIATE_TEST_SUITE_P(Capacities, WriterConversions,
                         ::testing::Values(WriterCase{"OneByte", 1, false, false},
                                           WriterCase{"SmallerThanARow", 100, true, false},
                                           WriterCase{"AFewRows", 4000, false, true},
                                           WriterCase{"Default", LineWriter::defaultCapacity, true,
                                                      true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WriterConversions, WorkedExampleArrivesInOneChunkWithItsSize) {
    RecordingSink sink;
    LineWriter writer(sink);
    convert(test::workedExamplePicture(),
            {.mode = Mode::Table, .background = Background::color(white)}, writer);
    // The text is 250 bytes long and fits the default capacity, so nothing is passed on before the
    // end.
    ASSERT_EQ(sink.chunks.size(), 1u);
    EXPECT_EQ(sink.text,
              "<table width=3 height=2 border=0 cellspacing=0 cellpadding=0>\r\n"
              "<tr height=\"1\"><td width=1 bgcolor=\"#FF0000\"></td><td width=1 "
              "bgcolor=\"#FF0000\"></td><td width=1></td></tr>\r\n"
              "<tr height=\"1\"><td></td><td bgcolor=\"#0000FF\" colspan=2></td></tr>\r\n"
              "</table>\r\n");
    // The four line ends add 8 bytes to the text but are not part of the size.
    EXPECT_EQ(writer.size(), 242);
}

// Memory stays at the buffer's size: a large output reaches the sink in chunks no larger than the
// capacity, all but the last of them filled to within one row of it.
TEST(WriterConversions, LargeOutputLeavesInBoundedChunks) {
    const MemoryPicture picture = noisyPicture(500, 400, 3);
    RecordingSink sink;
    constexpr std::size_t capacity = 64 * 1024;
    LineWriter writer(sink, capacity);
    convert(picture, {.mode = Mode::Table, .background = Background::color(white)}, writer);
    // Enough chunks for the limits below to mean something; a picture that fitted one buffer would
    // leave the loop with nothing to check.
    ASSERT_GT(sink.chunks.size(), 20u);
    // The last chunk is left out because it holds whatever remains and may be short.
    for (std::size_t i = 0; i + 1 < sink.chunks.size(); ++i) {
        EXPECT_LE(sink.chunks[i].size(), capacity);
        // Half the capacity, 32768 bytes, is a loose lower limit: a writer that passed on each row
        // by itself would fall below it.
        EXPECT_GT(sink.chunks[i].size(), capacity / 2);
    }
}

TEST(WriterConversions, RowLongerThanTheBufferGrowsIt) {
    // The first row has 3000 cells, and even an empty cell without attributes takes 9 characters,
    // so that row alone needs over 27000 bytes against a capacity of 256.
    const MemoryPicture picture = noisyPicture(3000, 2, 5);
    OutputBuffer buffer;
    convert(picture,
            {.mode = Mode::Table,
             .background = Background::color(white),
             .percentRowHeights = true,
             .percentColumnWidths = true},
            buffer);
    RecordingSink sink;
    LineWriter writer(sink, 256);
    convert(picture,
            {.mode = Mode::Table,
             .background = Background::color(white),
             .percentRowHeights = true,
             .percentColumnWidths = true},
            writer);
    EXPECT_EQ(sink.text, buffer.savedText());
}

TEST(WriterConversions, EmptyPictureIsRefusedBeforeAnythingIsWritten) {
    RecordingSink sink;
    LineWriter writer(sink);
    EXPECT_THROW(convert(MemoryPicture(0, 4),
                         {.mode = Mode::Table, .background = Background::color(white)}, writer),
                 ConversionError);
    EXPECT_THROW(convert(MemoryPicture(4, 0), {.mode = Mode::Frame}, writer), ConversionError);
    // Passes on anything still held in the writer. Without it an empty sink would prove little, as
    // refused output could be waiting in the buffer.
    writer.finish();
    EXPECT_TRUE(sink.text.empty());
}

TEST(WriterConversions, SinkFailurePropagates) {
    const MemoryPicture picture = noisyPicture(200, 200, 9);
    // Room for two full chunks of 4096 bytes, so the failure comes in the middle of the conversion
    // and not at the first write.
    FullDiskSink sink(10000);
    LineWriter writer(sink, 4096);
    EXPECT_THROW(
        convert(picture, {.mode = Mode::Table, .background = Background::color(white)}, writer),
        std::runtime_error);
}

TEST(LineWriter, AppendingWithoutALineIsRefused) {
    RecordingSink sink;
    LineWriter writer(sink);
    // Before the first add there is no last line to extend, so the request fails instead of
    // starting one.
    EXPECT_THROW(writer.beginAppendToLast(4), std::out_of_range);
    writer.add("abc");
    // Asks for room for two bytes and gets the place to write them. The text counts only once
    // endAppendToLast is told where it ends.
    char* out = writer.beginAppendToLast(2);
    out[0] = 'd';
    out[1] = 'e';
    writer.endAppendToLast(out + 2);
    // An empty line adds nothing to the size but counts as a line and gets its own line end.
    writer.add("");
    writer.finish();
    EXPECT_EQ(sink.text, "abcde\r\n\r\n");
    // Three characters from add and two appended; the empty line gives none.
    EXPECT_EQ(writer.size(), 5);
    EXPECT_EQ(writer.count(), 2);
    // After finish() no line is open for appending, although count() still reports two.
    EXPECT_THROW(writer.beginAppendToLast(1), std::out_of_range);
}

} // namespace
} // namespace quadrino
