// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QFont>

namespace platform {

// The window layouts were drawn with an 8-point sans serif at 96 pixels per inch, whose text height
// is 13 pixels. Positions and sizes are scaled by the ratio of the actual font's text height to it.
inline constexpr int designTextHeight = 13;

// The window font: an 11-pixel sans serif. DejaVu Sans is the first choice because its text height
// at that size is exactly the designed 13 pixels; without it the system's sans serif is used and
// the layout scales to it.
QFont designFont();

// Text height of a font as the layout counts it: ascent plus descent, without external leading.
int textHeight(const QFont& font);

// Scales designed positions and sizes from one text height to another, rounding halves away from
// zero like the integer multiply-divide the designs were made with.
class Scaler {
public:
    Scaler(int actual, int designed)
        : m_actual(actual)
        , m_designed(designed) {}
    int operator()(int designedValue) const;
    bool isIdentity() const { return m_actual == m_designed; }

private:
    int m_actual;
    int m_designed;
};

} // namespace platform
