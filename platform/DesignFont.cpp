// SPDX-License-Identifier: GPL-2.0-or-later

#include "platform/DesignFont.h"

#include <QFontDatabase>
#include <QFontMetrics>

namespace platform {

namespace {
constexpr auto preferredFamily = "DejaVu Sans";
constexpr int fontPixelSize = 11;
} // namespace

QFont designFont() {
    QFont font;
    if (QFontDatabase::hasFamily(preferredFamily)) {
        font.setFamily(preferredFamily);
    } else {
        font.setStyleHint(QFont::SansSerif);
        font.setFamily(QFont(QString()).defaultFamily());
    }
    // A size in pixels does not vary with the screen's resolution, as one in points would.
    font.setPixelSize(fontPixelSize);
    return font;
}

int textHeight(const QFont& font) {
    const QFontMetrics metrics(font);
    return metrics.ascent() + metrics.descent();
}

// Adds half the divisor before dividing; division truncates towards zero, so negative products are
// mirrored. From 13 to 15, 10 gives (150 + 6) / 13 = 12 and -10 gives -12. The designed height
// must not be zero.
int Scaler::operator()(int designedValue) const {
    const long long product = static_cast<long long>(designedValue) * m_actual;
    const long long half = m_designed / 2;
    const long long rounded =
        product >= 0 ? (product + half) / m_designed : -((-product + half) / m_designed);
    return static_cast<int>(rounded);
}

} // namespace platform
