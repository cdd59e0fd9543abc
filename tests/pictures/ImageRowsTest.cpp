// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/ImageRows.h"

#include <stdexcept>
#include <vector>

#include <QImage>

#include <gtest/gtest.h>

namespace pictures {
namespace {

using quadrino::ColorValue;

constexpr ColorValue hole = 0xABCDEF;

// Three pixels: opaque red, half-transparent green, fully transparent blue.
QImage threePixels(QImage::Format format) {
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0xFF, 0, 0, 0xFF));
    image.setPixel(1, 0, qRgba(0, 0xFF, 0, 0x80));
    image.setPixel(2, 0, qRgba(0, 0, 0xFF, 0));
    return image.convertToFormat(format);
}

std::vector<ColorValue> rowOf(const quadrino::Picture& picture, int y) {
    std::vector<ColorValue> row(static_cast<std::size_t>(picture.width()), 0x12345678);
    picture.readRow(y, row.data());
    return row;
}

// Only a fully transparent pixel is a hole; without a hole value alpha is ignored altogether,
// which is how the window reads the same image.
TEST(ImageRows, AHoleValueReplacesOnlyFullyTransparentPixels) {
    const QImage image = threePixels(QImage::Format_ARGB32);
    EXPECT_EQ(rowOf(ImageRows(image), 0), (std::vector<ColorValue>{0x0000FF, 0x00FF00, 0xFF0000}));
    EXPECT_EQ(rowOf(ImageRows(image, hole), 0),
              (std::vector<ColorValue>{0x0000FF, 0x00FF00, hole}));
}

// An image of another format reads as its ARGB32 conversion would: premultiplied colours come back
// unpremultiplied, formats without alpha have no holes.
TEST(ImageRows, ImagesOfOtherFormatsReadAsTheirThirtyTwoBitConversion) {
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA8888,
          QImage::Format_RGB888, QImage::Format_Indexed8, QImage::Format_Grayscale8}) {
        const QImage image = threePixels(format);
        const QImage expected = image.convertToFormat(QImage::Format_ARGB32);
        std::vector<ColorValue> want;
        for (int x = 0; x < 3; ++x) {
            const QRgb pixel = expected.pixel(x, 0);
            want.push_back(qAlpha(pixel) == 0 ? hole
                                              : ColorValue(qRed(pixel)) | qGreen(pixel) << 8 |
                                                    ColorValue(qBlue(pixel)) << 16);
        }
        EXPECT_EQ(rowOf(ImageRows(image, hole), 0), want) << format;
    }
}

// The window's control makes its bitmap only when a row is read; the source is asked then, and
// again for every row, so an image that changed in between is read as it is now.
TEST(ImageRows, ASourceIsAskedAtEveryRowAndNeverBefore) {
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0xFF));
    int asked = 0;
    const ImageRows picture(2, 2, [&]() -> const QImage& {
        ++asked;
        return image;
    });
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(rowOf(picture, 1), (std::vector<ColorValue>(2, 0xFF0000)));
    image.fill(qRgb(0xFF, 0, 0));
    EXPECT_EQ(rowOf(picture, 0), (std::vector<ColorValue>(2, 0x0000FF)));
    EXPECT_EQ(asked, 2);
}

// A source whose image no longer covers the picture, or is not 32 bits a pixel, is refused rather
// than read past its memory.
TEST(ImageRows, ASourceImageThatDoesNotFitIsRefused) {
    const QImage narrow(2, 3, QImage::Format_RGB32);
    const QImage wide(4, 3, QImage::Format_RGB32);
    const QImage packed(4, 4, QImage::Format_RGB888);
    std::vector<ColorValue> row(4);
    EXPECT_THROW(ImageRows(3, 3, [&]() -> const QImage& { return narrow; }).readRow(0, row.data()),
                 std::out_of_range);
    EXPECT_THROW(ImageRows(3, 3, [&]() -> const QImage& { return wide; }).readRow(3, row.data()),
                 std::out_of_range);
    EXPECT_THROW(ImageRows(3, 3, [&]() -> const QImage& { return wide; }).readRow(-1, row.data()),
                 std::out_of_range);
    EXPECT_NO_THROW(
        ImageRows(3, 3, [&]() -> const QImage& { return wide; }).readRow(2, row.data()));
    EXPECT_THROW(ImageRows(3, 3, [&]() -> const QImage& { return packed; }).readRow(0, row.data()),
                 std::invalid_argument);
}

} // namespace
} // namespace pictures
