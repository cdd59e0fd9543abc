// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/LineWriter.h"

#include <cstring>
#include <stdexcept>

namespace quadrino {

namespace {

constexpr std::string_view lineEnd = "\r\n";

} // namespace

LineWriter::LineWriter(ByteSink& sink, std::size_t capacity)
    : m_sink(sink) {
    m_buffer.resize(capacity);
}

void LineWriter::add(std::string_view line) {
    closeOpenLine();
    makeRoom(line.size());
    if (!line.empty()) {
        std::memcpy(m_buffer.data() + m_used, line.data(), line.size());
    }
    m_used += line.size();
    m_characters += static_cast<std::int64_t>(line.size());
    ++m_lines;
    m_lineOpen = true;
}

char* LineWriter::beginAppendToLast(std::size_t maxLength) {
    if (!m_lineOpen) {
        throw std::out_of_range("LineWriter: appending without a line");
    }
    makeRoom(maxLength);
    return m_buffer.data() + m_used;
}

void LineWriter::endAppendToLast(char* end) {
    const auto written = static_cast<std::size_t>(end - (m_buffer.data() + m_used));
    m_used += written;
    m_characters += static_cast<std::int64_t>(written);
}

std::int64_t LineWriter::bytes() const {
    return m_characters + m_lines * static_cast<std::int64_t>(lineEnd.size());
}

void LineWriter::finish() {
    closeOpenLine();
    drain();
}

void LineWriter::closeOpenLine() {
    if (m_lineOpen) {
        makeRoom(lineEnd.size());
        std::memcpy(m_buffer.data() + m_used, lineEnd.data(), lineEnd.size());
        m_used += lineEnd.size();
        m_lineOpen = false;
    }
}

// Room for length more bytes plus the line end that closes them later. The buffer is drained
// first; only a single piece larger than the whole buffer (a row of an extremely wide picture)
// makes it grow.
void LineWriter::makeRoom(std::size_t length) {
    const std::size_t needed = length + lineEnd.size();
    if (m_buffer.capacity() - m_used >= needed) {
        return;
    }
    drain();
    if (m_buffer.capacity() < needed) {
        m_buffer.resize(needed);
    }
}

void LineWriter::drain() {
    if (m_used != 0) {
        // Emptied before the write, so a sink that throws does not get the same bytes again.
        const std::size_t used = m_used;
        m_used = 0;
        m_sink.write(m_buffer.data(), used);
    }
}

} // namespace quadrino
