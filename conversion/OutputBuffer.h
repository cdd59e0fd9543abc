// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/GrowableStorage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quadrino {

// The ordered list of text lines a conversion writes. The lines are stored back to back exactly as
// they are saved, each followed by CR LF, so savedText() hands out the file's bytes without
// building a copy of what may be hundreds of megabytes.
//
// Indices run from 0 to count() - 1; get() and put() throw std::out_of_range outside that range,
// and appendToLast() on an empty buffer throws std::out_of_range as well.
class OutputBuffer {
public:
    OutputBuffer() = default;
    OutputBuffer(const OutputBuffer& other);
    OutputBuffer(OutputBuffer&& other) noexcept;
    OutputBuffer& operator=(const OutputBuffer& other);
    OutputBuffer& operator=(OutputBuffer&& other) noexcept;
    ~OutputBuffer();

    // Empties the buffer; its storage is kept for the next lines (shrinkToFit() gives it back).
    void clear();
    void add(std::string_view line);
    int count() const { return static_cast<int>(m_lineStarts.size()); }
    std::string get(int index) const;
    void put(int index, std::string_view line);
    // The same as put(count() - 1, get(count() - 1) + text), without copying the line.
    void appendToLast(std::string_view text);

    // Sum of the line lengths, line ends not counted.
    std::int64_t size() const;
    // Every line followed by "\r\n"; valid until the buffer next changes.
    std::string_view savedText() const { return {m_storage.data(), m_used}; }

    // In-place writing for the conversions: beginAppendToLast() makes room for up to maxLength
    // more characters on the last line and returns where they go; endAppendToLast() takes the end
    // of what was written (at most maxLength past the returned pointer) and closes the line
    // again. Nothing else may touch the buffer in between.
    char* beginAppendToLast(std::size_t maxLength);
    void endAppendToLast(char* end);

    // Gives back storage reserved beyond the current contents.
    void shrinkToFit();
    // Bytes of storage currently held, for measuring how little the buffer wastes.
    std::size_t capacity() const { return m_storage.capacity(); }

private:
    std::string_view line(int index) const;
    void checkIndex(int index) const;
    bool isOwnText(std::string_view text) const;
    void reserve(std::size_t required);

    detail::GrowableStorage m_storage;
    std::size_t m_used = 0;
    // Offset in m_storage at which each line starts.
    std::vector<std::size_t> m_lineStarts;
};

} // namespace quadrino
