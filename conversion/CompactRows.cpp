// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/CompactRows.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace quadrino {

namespace {

// The colour with the most horizontal runs, each run being close to one cell. Counting every
// colour of a photograph in a map costs more than the whole conversion, so the count keeps a few
// candidates the way the Misra-Gries frequent-items summary does: any colour that makes up more
// than a sixteenth of the runs is sure to survive, and for pictures without such a colour the
// choice hardly matters.
class FrequentColor {
public:
    void add(ColorValue color) {
        // In a photograph nearly every run misses every slot once all are taken, so the search
        // for a free slot is skipped while none is free and the counts drop in one plain loop;
        // the search for the colour stays first, where its misses are well predicted.
        for (std::size_t i = 0; i < slotCount; ++i) {
            if (m_colors[i] == color && m_counts[i] != 0) {
                ++m_counts[i];
                return;
            }
        }
        if (m_used < slotCount) {
            for (std::size_t i = 0; i < slotCount; ++i) {
                if (m_counts[i] == 0) {
                    m_colors[i] = color;
                    m_counts[i] = 1;
                    ++m_used;
                    return;
                }
            }
        }
        std::size_t emptied = 0;
        for (std::size_t i = 0; i < slotCount; ++i) {
            --m_counts[i];
            emptied += m_counts[i] == 0 ? 1 : 0;
        }
        m_used -= emptied;
    }

    // The candidate with the highest count; the first colour added when none survived.
    ColorValue best(ColorValue fallback) const {
        const auto it = std::max_element(m_counts.begin(), m_counts.end());
        return *it == 0 ? fallback : m_colors[static_cast<std::size_t>(it - m_counts.begin())];
    }

private:
    static constexpr std::size_t slotCount = 15;
    std::array<ColorValue, slotCount> m_colors{};
    std::array<std::uint32_t, slotCount> m_counts{};
    // Slots whose count is not 0.
    std::size_t m_used = 0;
};

// Whether any of the values equals color. Written as a count and a difference so that GCC turns
// both loops into vector compares: std::find, an early exit or a bool accumulator keeps them one
// compare at a time, and on a flat picture these scans were most of the conversion's time.
bool contains(const ColorValue* values, int count, ColorValue color) {
    unsigned matches = 0;
    for (int i = 0; i < count; ++i) {
        matches += values[i] == color ? 1u : 0u;
    }
    return matches != 0;
}

bool allEqual(const ColorValue* values, int count, ColorValue color) {
    ColorValue difference = 0;
    for (int i = 0; i < count; ++i) {
        difference |= values[i] ^ color;
    }
    return difference == 0;
}

} // namespace

CompactRows::CompactRows(const Picture& picture, ColorValue background)
    : m_width(picture.width())
    , m_height(picture.height())
    , m_uncolored(background) {
    const std::size_t width = static_cast<std::size_t>(m_width);
    m_rows.resize(static_cast<std::size_t>(m_height));
    m_rowIsFlat.resize(static_cast<std::size_t>(m_height));
    // Rows the picture holds are looked at where they are; others are read into room for every
    // row, whose mapping is only touched, and so only held, as far as rows are kept.
    const ColorValue* const held = picture.heldPixels();
    if (held == nullptr) {
        m_pixels.resize(width * static_cast<std::size_t>(m_height) * sizeof(ColorValue));
    }
    // The table's colour is counted on a few hundred rows spread over the picture: a colour that
    // covers much of the picture shows in them, and a photograph's millions of runs cost nothing.
    const int countEvery = std::max(1, m_height / 256);
    FrequentColor counter;
    bool backgroundFound = false;
    auto* next = reinterpret_cast<ColorValue*>(m_pixels.data());
    const ColorValue* previous = nullptr;
    for (int y = 0; y < m_height; ++y) {
        const auto index = static_cast<std::size_t>(y);
        const ColorValue* const current = held != nullptr ? held + index * width : next;
        if (held == nullptr) {
            picture.readRow(y, next);
        }
        // A row equal to the one above shares its pixels: a flat picture or band then holds one
        // row, and its next rows are read into the same cache-warm place instead of fresh pages.
        if (previous != nullptr &&
            std::memcmp(current, previous, width * sizeof(ColorValue)) == 0) {
            m_rows[index] = previous;
            m_rowIsFlat[index] = m_rowIsFlat[index - 1];
        } else {
            m_rows[index] = current;
            previous = current;
            if (held == nullptr) {
                next += width;
            }
            backgroundFound = backgroundFound || contains(previous, m_width, background);
            m_rowIsFlat[index] = allEqual(previous, m_width, previous[0]);
        }
        if (!backgroundFound && y % countEvery == 0) {
            const ColorValue* const pixels = m_rows[index];
            if (m_rowIsFlat[index]) {
                counter.add(pixels[0]);
                continue;
            }
            for (int x = 0; x < m_width;) {
                const ColorValue color = pixels[x];
                counter.add(color);
                while (x < m_width && pixels[x] == color) {
                    ++x;
                }
            }
        }
    }
    if (!backgroundFound) {
        m_uncolored = counter.best(row(0)[0]);
        m_tableHasColor = true;
    }
}

} // namespace quadrino
