#pragma once

#include "pictures/PictureInput.h"

#include <cstddef>

namespace pictures {

// Keeps the resident part of a mapped input to a few megabytes while a reader walks it in one
// direction: the pages ahead of the reader are mapped a chunk at a time, and those it has left
// behind are given back. Nothing to do for input read into memory.
class InputWindow {
public:
    // input must outlive the window. A backwards reader goes from the end of the file towards its
    // start, as a bottom-up bitmap's rows are read top row first.
    InputWindow(const PictureInput& input, bool backwards);

    // The reader is about to read [begin, end) and is done with everything behind it.
    void reading(std::size_t begin, std::size_t end);

private:
    static constexpr std::size_t chunk = std::size_t{2} << 20;

    const PictureInput& m_input;
    bool m_backwards;
    std::size_t m_mapped;   // where the mapped-in pages ahead of the reader end
    std::size_t m_released; // where the given-back pages behind the reader end
};

} // namespace pictures
