// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace cli {

// Standard error shared by the workers: whole lines that never interleave, and an optional
// progress bar on the last line that the lines are written above.
class Reporter {
public:
    Reporter(std::size_t total, bool showProgress);

    // One line, e.g. "quadrino-convert: cat.png: Unknown picture format".
    void line(const std::string& text);
    // One more picture done, converted or not.
    void advance();
    // Removes the bar.
    void finish();

private:
    void drawBar();
    void clearBar();

    std::mutex m_mutex;
    std::size_t m_total;
    std::size_t m_done = 0;
    bool m_showProgress;
};

} // namespace cli
