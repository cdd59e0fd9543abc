#include "conversion/OutputBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace quadrino {

namespace {

constexpr std::string_view lineEnd = "\r\n";
constexpr std::size_t initialCapacity = 64 * 1024;

} // namespace

OutputBuffer::OutputBuffer(const OutputBuffer& other)
    : m_lineStarts(other.m_lineStarts) {
    reserve(other.m_used);
    if (other.m_used != 0) {
        std::memcpy(m_data, other.m_data, other.m_used);
    }
    m_used = other.m_used;
}

OutputBuffer::OutputBuffer(OutputBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_used(std::exchange(other.m_used, 0))
    , m_capacity(std::exchange(other.m_capacity, 0))
    , m_lineStarts(std::move(other.m_lineStarts)) {
    other.m_lineStarts.clear();
}

OutputBuffer& OutputBuffer::operator=(const OutputBuffer& other) {
    if (this != &other) {
        OutputBuffer copy(other);
        *this = std::move(copy);
    }
    return *this;
}

OutputBuffer& OutputBuffer::operator=(OutputBuffer&& other) noexcept {
    if (this != &other) {
        std::free(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_used = std::exchange(other.m_used, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_lineStarts = std::move(other.m_lineStarts);
        other.m_lineStarts.clear();
    }
    return *this;
}

OutputBuffer::~OutputBuffer() {
    std::free(m_data);
}

void OutputBuffer::clear() {
    std::free(m_data);
    m_data = nullptr;
    m_used = 0;
    m_capacity = 0;
    m_lineStarts.clear();
    m_lineStarts.shrink_to_fit();
}

void OutputBuffer::add(std::string_view line) {
    reserve(m_used + line.size() + lineEnd.size());
    m_lineStarts.push_back(m_used);
    if (!line.empty()) {
        std::memcpy(m_data + m_used, line.data(), line.size());
    }
    std::memcpy(m_data + m_used + line.size(), lineEnd.data(), lineEnd.size());
    m_used += line.size() + lineEnd.size();
}

std::string OutputBuffer::get(int index) const {
    return std::string(line(index));
}

void OutputBuffer::put(int index, std::string_view text) {
    checkIndex(index);
    const std::size_t start = m_lineStarts[static_cast<std::size_t>(index)];
    const std::size_t oldLength = line(index).size();
    // A view into our own storage would be moved by the growth and the shift below.
    std::string ownCopy;
    if (text.data() >= m_data && text.data() < m_data + m_used) {
        ownCopy.assign(text);
        text = ownCopy;
    }
    if (text.size() > oldLength) {
        reserve(m_used + (text.size() - oldLength));
    }
    const std::size_t tail = start + oldLength;
    std::memmove(m_data + start + text.size(), m_data + tail, m_used - tail);
    if (!text.empty()) {
        std::memcpy(m_data + start, text.data(), text.size());
    }
    m_used = m_used - oldLength + text.size();
    for (std::size_t i = static_cast<std::size_t>(index) + 1; i < m_lineStarts.size(); ++i) {
        m_lineStarts[i] = m_lineStarts[i] - oldLength + text.size();
    }
}

void OutputBuffer::appendToLast(std::string_view text) {
    if (m_lineStarts.empty()) {
        throw std::out_of_range("OutputBuffer: appendToLast on a buffer without lines");
    }
    std::string ownCopy;
    if (text.data() >= m_data && text.data() < m_data + m_used) {
        ownCopy.assign(text);
        text = ownCopy;
    }
    char* out = beginAppendToLast(text.size());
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
    m_used -= lineEnd.size();
    return m_data + m_used;
}

void OutputBuffer::endAppendToLast(char* end) {
    m_used = static_cast<std::size_t>(end - m_data);
    std::memcpy(m_data + m_used, lineEnd.data(), lineEnd.size());
    m_used += lineEnd.size();
}

void OutputBuffer::shrinkToFit() {
    if (m_capacity == m_used) {
        return;
    }
    if (m_used == 0) {
        std::free(m_data);
        m_data = nullptr;
        m_capacity = 0;
        return;
    }
    // Shrinking in place: glibc trims a heap block or unmaps the tail of a mapped one, no copy.
    if (void* shrunk = std::realloc(m_data, m_used)) {
        m_data = static_cast<char*>(shrunk);
        m_capacity = m_used;
    }
}

std::string_view OutputBuffer::line(int index) const {
    checkIndex(index);
    const auto i = static_cast<std::size_t>(index);
    const std::size_t start = m_lineStarts[i];
    const std::size_t end = i + 1 < m_lineStarts.size() ? m_lineStarts[i + 1] : m_used;
    return {m_data + start, end - start - lineEnd.size()};
}

void OutputBuffer::checkIndex(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_lineStarts.size()) {
        throw std::out_of_range("OutputBuffer: line index " + std::to_string(index) +
                                " outside 0.." + std::to_string(count() - 1));
    }
}

// Storage is one malloc block grown by doubling through realloc. Once a block is large enough for
// glibc to serve it with mmap, realloc moves it with mremap, which remaps the pages instead of
// copying them, and pages past the written end are never touched; a multi-hundred-megabyte output
// therefore costs about its own size in memory and no copying. std::string or std::vector would
// copy everything on each growth and zero-fill or value-initialise the new room.
void OutputBuffer::reserve(std::size_t required) {
    if (required <= m_capacity) {
        return;
    }
    std::size_t capacity = m_capacity == 0 ? initialCapacity : m_capacity;
    while (capacity < required) {
        capacity *= 2;
    }
    void* grown = std::realloc(m_data, capacity);
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    m_data = static_cast<char*>(grown);
    m_capacity = capacity;
}

} // namespace quadrino
