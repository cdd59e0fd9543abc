#include "pictures/InputWindow.h"

namespace pictures {

InputWindow::InputWindow(const PictureInput& input, bool backwards)
    : m_input(input)
    , m_backwards(backwards)
    , m_mapped(backwards ? input.bytes().size() : 0)
    , m_released(m_mapped) {}

void InputWindow::reading(std::size_t begin, std::size_t end) {
    // A chunk at a time in both directions, so each piece of advice costs one system call per
    // couple of megabytes, not one per row.
    if (!m_backwards) {
        if (end > m_mapped) {
            m_mapped = end + chunk;
            m_input.prefetch(begin, m_mapped);
        }
        if (begin >= m_released + chunk) {
            m_input.release(m_released, begin);
            m_released = begin;
        }
        return;
    }
    if (begin < m_mapped) {
        m_mapped = begin > chunk ? begin - chunk : 0;
        m_input.prefetch(m_mapped, end);
    }
    if (end + chunk <= m_released) {
        m_input.release(end, m_released);
        m_released = end;
    }
}

} // namespace pictures
