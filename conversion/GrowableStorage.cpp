// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/GrowableStorage.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quadrino::detail {

namespace {

#if defined(__linux__)
// Whole huge pages keep the kernel from splitting them at a mapped block's end.
constexpr std::size_t hugePage = std::size_t{2} << 20;

// With a unit of 2 MiB, 3 MiB becomes 4 MiB, and an exact multiple stays as it is.
std::size_t roundUp(std::size_t size, std::size_t unit) {
    return (size + unit - 1) / unit * unit;
}

char* map(std::size_t size) {
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        throw std::bad_alloc();
    }
#if defined(MADV_HUGEPAGE)
    // Only advice: where it is refused the block works the same with small pages.
    madvise(block, size, MADV_HUGEPAGE);
#endif
    return static_cast<char*>(block);
}
#endif

} // namespace

// The source is left with no block, so releasing it frees nothing. It keeps its m_mappedFrom and
// can grow again by the same rule.
GrowableStorage::GrowableStorage(GrowableStorage&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_capacity(std::exchange(other.m_capacity, 0))
    , m_mapped(std::exchange(other.m_mapped, false))
    , m_mappedFrom(other.m_mappedFrom) {}

GrowableStorage& GrowableStorage::operator=(GrowableStorage&& other) noexcept {
    // Without this test a self-assignment would release the block and then take over the null
    // pointer left behind.
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_mapped = std::exchange(other.m_mapped, false);
        m_mappedFrom = other.m_mappedFrom;
    }
    return *this;
}

void GrowableStorage::resize(std::size_t capacity) {
    if (capacity == 0) {
        release();
        return;
    }
#if defined(__linux__)
    // Once mapped, a block stays mapped even when it shrinks below m_mappedFrom; only release()
    // ends that.
    if (m_mapped) {
        const std::size_t size = roundUp(capacity, hugePage);
        if (size == m_capacity) {
            return;
        }
        // The kernel can move the pages to a new address without copying their bytes. The members
        // change only after success, so a failure leaves the old block and its contents usable.
        void* moved = mremap(m_data, m_capacity, size, MREMAP_MAYMOVE);
        if (moved == MAP_FAILED) {
            throw std::bad_alloc();
        }
        m_data = static_cast<char*>(moved);
        m_capacity = size;
        return;
    }
    if (capacity >= m_mappedFrom) {
        // The one copy of a block's life, of less than m_mappedFrom bytes.
        const std::size_t size = roundUp(capacity, hugePage);
        char* mapped = map(size);
        if (m_data != nullptr) {
            // The whole old capacity is copied, since nothing here records how much of it is in
            // use.
            std::memcpy(mapped, m_data, m_capacity);
            std::free(m_data);
        }
        m_data = mapped;
        // The rounded size is kept, not the one asked for, because mremap() and munmap() are later
        // given it as the block's length.
        m_capacity = size;
        m_mapped = true;
        return;
    }
#endif
    // With no block yet, realloc() acts as malloc(). On failure it leaves the old block alone, so
    // the members still describe it when the exception is thrown.
    void* grown = std::realloc(m_data, capacity);
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    m_data = static_cast<char*>(grown);
    m_capacity = capacity;
}

// A mapped block must go back through munmap() and any other through free(). The members are reset
// afterwards, so a second call does nothing and resize() can start anew.
void GrowableStorage::release() {
#if defined(__linux__)
    if (m_mapped) {
        munmap(m_data, m_capacity);
    } else {
        std::free(m_data);
    }
#else
    std::free(m_data);
#endif
    m_data = nullptr;
    m_capacity = 0;
    m_mapped = false;
}

} // namespace quadrino::detail
