// SPDX-License-Identifier: GPL-2.0-or-later

// The comparison is what makes the browser tests able to fail, so it is checked on its own, on
// screenshots painted here.

#include "tests/fidelity/RegionComparison.h"

#include <QColor>

#include <gtest/gtest.h>

namespace fidelity {
namespace {

constexpr quadrino::ColorValue page = 0x5A3C1E;
constexpr quadrino::ColorValue background = 0xFFFFFF;

QRgb rgbOf(quadrino::ColorValue color) {
    return qRgb(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

// A 3 x 2 picture with one background pixel, and a screenshot showing it correctly at (4, 5).
class RegionComparisonTest : public ::testing::Test {
protected:
    RegionComparisonTest()
        : m_picture(3, 2, {0x0000FF, 0x0000FF, background, background, 0xFF0000, 0x00FF00})
        , m_shot(12, 10, QImage::Format_RGB32) {
        m_shot.fill(rgbOf(page));
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                const quadrino::ColorValue color = m_picture.pixel(x, y);
                m_shot.setPixel(4 + x, 5 + y, rgbOf(color == background ? page : color));
            }
        }
    }

    RegionDifference compareAt(Place place) const {
        return compareRegion(m_shot, place, m_picture, background, page);
    }

    quadrino::MemoryPicture m_picture;
    QImage m_shot;
};

TEST_F(RegionComparisonTest, ExactRenderingHasNoDifference) {
    const RegionDifference difference = compareAt({4, 5});
    EXPECT_EQ(difference.differing, 0);
    EXPECT_EQ(difference.compared, 5 * 4); // the picture and its one-pixel ring
    EXPECT_TRUE(difference.samples.empty());
}

TEST_F(RegionComparisonTest, CountsWrongPixelsInsideAndInTheRing) {
    m_shot.setPixel(4 + 1, 5 + 1, rgbOf(0x123456));   // a painted pixel in a wrong colour
    m_shot.setPixel(4 + 2, 5 + 0, rgbOf(background)); // a background cell that got painted
    m_shot.setPixel(4 + 3, 5 + 1, rgbOf(0x00FF00));   // the last run spilling one column right
    const RegionDifference difference = compareAt({4, 5});
    EXPECT_EQ(difference.differing, 3);
    ASSERT_FALSE(difference.samples.empty());
    EXPECT_EQ(difference.samples.front(), "(2, 0) expected #1E3C5A got #FFFFFF");
}

TEST_F(RegionComparisonTest, MovedRenderingDiffers) {
    EXPECT_GT(compareAt({5, 5}).differing, 0);
    EXPECT_GT(compareAt({4, 4}).differing, 0);
}

TEST_F(RegionComparisonTest, PixelsBeyondTheScreenshotCountAsDifferent) {
    // Only the ring's top-left corner, at (11, 9), lies inside the 12 x 10 screenshot.
    const RegionDifference difference = compareAt({12, 10});
    EXPECT_EQ(difference.differing, 5 * 4 - 1);
    EXPECT_NE(difference.samples.front().find("outside the window"), std::string::npos);
}

} // namespace
} // namespace fidelity
