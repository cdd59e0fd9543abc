// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/OutputBuffer.h"

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace quadrino {

namespace {

// Keeps a conversion's lines as one run of bytes in m_storage and finds them through a vector of
// start offsets. Only the starts are stored: a line ends where the next one starts, or at m_used,
// less its CR LF. Every change therefore has to keep m_used, m_lineStarts and the closing CR LF in
// step. Text passed in may be a view into the buffer itself, so it is copied aside before the
// storage can grow or shift.
constexpr std::string_view lineEnd = "\r\n";
constexpr std::size_t initialCapacity = 64 * 1024;

} // namespace

OutputBuffer::OutputBuffer(const OutputBuffer& other)
    : m_lineStarts(other.m_lineStarts) {
    reserve(other.m_used);
    if (other.m_used != 0) {
        std::memcpy(m_storage.data(), other.m_storage.data(), other.m_used);
    }
    m_used = other.m_used;
}

OutputBuffer::OutputBuffer(OutputBuffer&& other) noexcept
    : m_storage(std::move(other.m_storage))
    , m_used(std::exchange(other.m_used, 0))
    , m_lineStarts(std::move(other.m_lineStarts)) {
    // A moved-from vector is only promised to be valid, not empty. Offsets left in it would point
    // into storage that has gone, beside an m_used of 0.
    other.m_lineStarts.clear();
}

OutputBuffer& OutputBuffer::operator=(const OutputBuffer& other) {
    if (this != &other) {
        // The copy is made first, so running out of memory throws while this buffer still holds
        // its old lines; the move after it cannot throw.
        OutputBuffer copy(other);
        *this = std::move(copy);
    }
    return *this;
}

OutputBuffer& OutputBuffer::operator=(OutputBuffer&& other) noexcept {
    if (this != &other) {
        m_storage = std::move(other.m_storage);
        m_used = std::exchange(other.m_used, 0);
        m_lineStarts = std::move(other.m_lineStarts);
        other.m_lineStarts.clear();
    }
    return *this;
}

OutputBuffer::~OutputBuffer() = default;

void OutputBuffer::clear() {
    // The storage stays: the next conversion is usually of the same picture, and writing into
    // pages already mapped saves their page faults. The conversions trim it when they end.
    m_used = 0;
    m_lineStarts.clear();
}

void OutputBuffer::add(std::string_view line) {
    std::string ownCopy;
    if (isOwnText(line)) {
        ownCopy.assign(line);
        line = ownCopy;
    }
    reserve(m_used + line.size() + lineEnd.size());
    char* const out = m_storage.data() + m_used;
    if (!line.empty()) {
        std::memcpy(out, line.data(), line.size());
    }
    std::memcpy(out + line.size(), lineEnd.data(), lineEnd.size());
    // Recorded before m_used advances: if push_back throws, m_used still ends at the previous line
    // and the next add() overwrites these bytes.
    m_lineStarts.push_back(m_used);
    m_used += line.size() + lineEnd.size();
}

std::string OutputBuffer::get(int index) const {
    return std::string(line(index));
}

void OutputBuffer::put(int index, std::string_view text) {
    checkIndex(index);
    // A view into our own storage would be moved by the growth and the shift below.
    std::string ownCopy;
    if (isOwnText(text)) {
        ownCopy.assign(text);
        text = ownCopy;
    }
    const std::size_t start = m_lineStarts[static_cast<std::size_t>(index)];
    const std::size_t oldLength = line(index).size();
    if (text.size() > oldLength) {
        reserve(m_used + (text.size() - oldLength));
    }
    char* const data = m_storage.data();
    const std::size_t tail = start + oldLength;
    // The ranges overlap, hence memmove. The moved tail begins with this line's own CR LF. With
    // "ab" and "cde" held in 9 bytes, put(0, "wxyz") moves 7 bytes from offset 2 to 4, m_used
    // becomes 11 and the second start goes from 4 to 6.
    std::memmove(data + start + text.size(), data + tail, m_used - tail);
    if (!text.empty()) {
        std::memcpy(data + start, text.data(), text.size());
    }
    m_used = m_used - oldLength + text.size();
    for (std::size_t i = static_cast<std::size_t>(index) + 1; i < m_lineStarts.size(); ++i) {
        // Subtracting first keeps the unsigned arithmetic from wrapping, as a later start is never
        // below oldLength.
        m_lineStarts[i] = m_lineStarts[i] - oldLength + text.size();
    }
}

void OutputBuffer::appendToLast(std::string_view text) {
    std::string ownCopy;
    if (isOwnText(text)) {
        ownCopy.assign(text);
        text = ownCopy;
    }
    char* const out = beginAppendToLast(text.size());
    if (!text.empty()) {
        std::memcpy(out, text.data(), text.size());
    }
    endAppendToLast(out + text.size());
}

std::int64_t OutputBuffer::size() const {
    return static_cast<std::int64_t>(m_used - lineEnd.size() * m_lineStarts.size());
}

char* OutputBuffer::beginAppendToLast(std::size_t maxLength) {
    if (m_lineStarts.empty()) {
        throw std::out_of_range("OutputBuffer: appending to a buffer without lines");
    }
    // The new text goes over the last line's CR LF, which endAppendToLast writes again after it.
    reserve(m_used + maxLength);
    // The reservation above still counted this CR LF, so the line end has room even when all
    // maxLength characters are written.
    m_used -= lineEnd.size();
    return m_storage.data() + m_used;
}

void OutputBuffer::endAppendToLast(char* end) {
    // The length comes from the pointer alone, so end must point into the block that
    // beginAppendToLast() returned.
    m_used = static_cast<std::size_t>(end - m_storage.data());
    std::memcpy(end, lineEnd.data(), lineEnd.size());
    m_used += lineEnd.size();
}

void OutputBuffer::shrinkToFit() {
    // With no lines left this releases the block entirely. The offsets give up their memory only
    // in that case.
    m_storage.resize(m_used);
    if (m_lineStarts.empty()) {
        m_lineStarts.shrink_to_fit();
    }
}

std::string_view OutputBuffer::line(int index) const {
    checkIndex(index);
    const auto i = static_cast<std::size_t>(index);
    const std::size_t start = m_lineStarts[i];
    const std::size_t end = i + 1 < m_lineStarts.size() ? m_lineStarts[i + 1] : m_used;
    return {m_storage.data() + start, end - start - lineEnd.size()};
}

void OutputBuffer::checkIndex(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_lineStarts.size()) {
        throw std::out_of_range("OutputBuffer: line index " + std::to_string(index) +
                                " outside 0.." + std::to_string(count() - 1));
    }
}

// Tests only where the text starts, against the whole capacity rather than m_used. std::less
// orders unrelated pointers too, which the built-in comparison does not guarantee.
bool OutputBuffer::isOwnText(std::string_view text) const {
    const char* const data = m_storage.data();
    return data != nullptr && std::less_equal<>()(data, text.data()) &&
           std::less<>()(text.data(), data + m_storage.capacity());
}

// Doubling keeps the number of resizes logarithmic; GrowableStorage makes each one cheap.
void OutputBuffer::reserve(std::size_t required) {
    if (required <= m_storage.capacity()) {
        return;
    }
    // Doubling from 0 would never end, so an empty block starts at initialCapacity. A need of
    // 200000 bytes then goes 65536, 131072, 262144.
    std::size_t capacity = m_storage.capacity() == 0 ? initialCapacity : m_storage.capacity();
    while (capacity < required) {
        capacity *= 2;
    }
    m_storage.resize(capacity);
}

} // namespace quadrino
