// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/ColorValueOf.h"

#include <gtest/gtest.h>

namespace pictures {
namespace {

// Checks that colorValueOf puts red in the lowest byte and blue in the third, so channels 0x12,
// 0x34, 0x56 give 0x563412.
TEST(ColorValueOf, SwapsRedAndBlueIntoTheColourValueOrder) {
    EXPECT_EQ(colorValueOf(qRgb(0xFF, 0, 0)), 0x0000FFu);
    EXPECT_EQ(colorValueOf(qRgb(0, 0xFF, 0)), 0x00FF00u);
    EXPECT_EQ(colorValueOf(qRgb(0, 0, 0xFF)), 0xFF0000u);
    EXPECT_EQ(colorValueOf(qRgb(0x12, 0x34, 0x56)), 0x563412u);
}

TEST(ColorValueOf, AlphaNeverReachesTheValue) {
    // QRgb keeps alpha in its top byte; carried over, 0xFF would give 0xFF563412 instead.
    for (const int alpha : {0, 1, 0x7F, 0xFE, 0xFF}) {
        EXPECT_EQ(colorValueOf(qRgba(0x12, 0x34, 0x56, alpha)), 0x563412u) << alpha;
        EXPECT_EQ(colorValueOf(qRgba(0xFF, 0xFF, 0xFF, alpha)), 0xFFFFFFu) << alpha;
        EXPECT_EQ(colorValueOf(qRgba(0, 0, 0, alpha)), 0u) << alpha;
    }
}

} // namespace
} // namespace pictures
