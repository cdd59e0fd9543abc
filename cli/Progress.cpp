// SPDX-License-Identifier: GPL-2.0-or-later

#include "cli/Progress.h"

namespace cli {

namespace {

// Keeps a progress bar on standard error and writes message lines above it. The public methods
// take the mutex and then call drawBar and clearBar, which do not lock themselves. A line erases
// the bar, prints and draws it again; after finish no bar is drawn.
constexpr std::size_t barWidth = 40;

} // namespace

Reporter::Reporter(std::size_t total, bool showProgress)
    : m_total(total)
    , m_showProgress(showProgress) {
    if (m_showProgress) {
        drawBar();
    }
}

void Reporter::line(const std::string& text) {
    const std::lock_guard lock(m_mutex);
    clearBar();
    std::fputs((text + "\n").c_str(), stderr);
    if (m_showProgress) {
        drawBar();
    }
}

void Reporter::advance() {
    const std::lock_guard lock(m_mutex);
    ++m_done;
    if (m_showProgress) {
        drawBar();
    }
}

void Reporter::finish() {
    const std::lock_guard lock(m_mutex);
    // Erasing comes before the flag is dropped, as clearBar does nothing once it is false.
    clearBar();
    m_showProgress = false;
}

void Reporter::drawBar() {
    // Multiplying first keeps the fraction: 3 of 8 gives 120 / 8 = 15 cells. A total of zero shows
    // a full bar instead of dividing by it.
    const std::size_t filled = m_total == 0 ? barWidth : m_done * barWidth / m_total;
    std::string bar = "\r[";
    bar.append(filled, '#');
    bar.append(barWidth - filled, ' ');
    bar += "] " + std::to_string(m_done) + "/" + std::to_string(m_total);
    std::fputs(bar.c_str(), stderr);
    std::fflush(stderr);
}

void Reporter::clearBar() {
    if (m_showProgress) {
        // Carriage return, then erase to the end of the line.
        std::fputs("\r\033[K", stderr);
    }
}

} // namespace cli
