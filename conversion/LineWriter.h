// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/GrowableStorage.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quadrino {

// Where the bytes of a conversion through a LineWriter go, in order. write() throws to stop the
// conversion (a full disk, a closed pipe); the bytes handed over before stay handed over.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void write(const char* data, std::size_t size) = 0;
};

// A sink that keeps nothing, for learning an output's size without storing it anywhere.
class DiscardingSink final : public ByteSink {
public:
    void write(const char*, std::size_t) override {}
};

// The output line list for outputs too large to hold: lines go out, each followed by CR LF, to a
// sink as soon as a few megabytes of them have gathered, so memory stays at the buffer's size
// whatever the output's. It offers the OutputBuffer's writing operations (add and the in-place
// append to the last line), which is all the conversions use, so both share one conversion body.
// The last line stays open for appending until the next add() or finish().
class LineWriter {
public:
    static constexpr std::size_t defaultCapacity = std::size_t{4} << 20;

    explicit LineWriter(ByteSink& sink, std::size_t capacity = defaultCapacity);
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    void add(std::string_view line);
    // As OutputBuffer's: room for up to maxLength more characters on the last line, then the end
    // of what was written. Throws std::out_of_range when no line has been added.
    char* beginAppendToLast(std::size_t maxLength);
    void endAppendToLast(char* end);

    // Ends the last line and hands every byte still held to the sink.
    void finish();

    // Lines added, and their characters without line ends, so far.
    std::int64_t count() const { return m_lines; }
    std::int64_t size() const { return m_characters; }
    // Every byte of the lines added so far, line ends included: once finished, what the sink got.
    std::int64_t bytes() const;

private:
    void closeOpenLine();
    void makeRoom(std::size_t length);
    void drain();

    ByteSink& m_sink;
    // A huge-page mapping where the system offers them: filling a few megabytes again and again
    // then costs a couple of page faults instead of a thousand.
    detail::GrowableStorage m_buffer;
    std::size_t m_used = 0;
    bool m_lineOpen = false;
    std::int64_t m_lines = 0;
    std::int64_t m_characters = 0;
};

} // namespace quadrino
