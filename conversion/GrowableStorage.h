// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <cstddef>

namespace quadrino::detail {

// A block of bytes that grows and shrinks without copying what it holds, for outputs of hundreds
// of megabytes. Small blocks live on the heap (malloc / realloc). Large ones, on Linux, are their
// own anonymous mapping: growing it is an mremap, which moves page-table entries instead of bytes,
// and it is advised to use transparent huge pages, so filling it costs one page fault per 2 MiB
// instead of one per 4 KiB (from 4 MiB on, unless asked otherwise). Pages past the written end are
// never touched and so never held.
//
// glibc's realloc would mremap large blocks too, but only while the block is a single mapping;
// advising part of it splits the mapping and sends realloc back to copying.
class GrowableStorage {
public:
    GrowableStorage() = default;
    // A block that is its own mapping from mappedFrom bytes on: worth it well below the default
    // for a block that is filled once and whole, where every small page would cost a fault.
    explicit GrowableStorage(std::size_t mappedFrom)
        : m_mappedFrom(mappedFrom) {}
    GrowableStorage(const GrowableStorage&) = delete;
    GrowableStorage& operator=(const GrowableStorage&) = delete;
    GrowableStorage(GrowableStorage&& other) noexcept;
    GrowableStorage& operator=(GrowableStorage&& other) noexcept;
    ~GrowableStorage() { release(); }

    char* data() const { return m_data; }
    std::size_t capacity() const { return m_capacity; }

    // Makes the block at least capacity bytes long (rounded up to whole pages once it is large),
    // keeping its first min(old, new) bytes. Throws std::bad_alloc when memory runs out, leaving
    // the block as it was. A capacity of 0 releases the block.
    void resize(std::size_t capacity);
    void release();

private:
    char* m_data = nullptr;
    std::size_t m_capacity = 0;
    bool m_mapped = false;
    std::size_t m_mappedFrom = defaultMappedFrom;

    static constexpr std::size_t defaultMappedFrom = std::size_t{4} << 20;
};

} // namespace quadrino::detail
