// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"
#include "conversion/Picture.h"

#include <functional>
#include <optional>

#include <QImage>

namespace pictures {

// A QImage as the conversions read it: the rows of a 32-bit image turned into colour values, one
// scan line per call. The window and quadrino-convert read pixels through this one adapter, so
// both turn a picture into the same colour values; they differ only in the options below.
class ImageRows final : public quadrino::Picture {
public:
    // What a fully transparent pixel reads as. Unset, alpha is ignored and every pixel reads as
    // its stored colour, as the window reads its bitmaps. Set to the conversion's background, every
    // hole becomes a cell without bgcolor whatever colour it stores, which is how quadrino-convert
    // keeps the holes of icons and PNG open without any change to the conversions.
    using HoleValue = std::optional<quadrino::ColorValue>;

    // Hands out the image when a row is read. The window's control makes its bitmap (or refuses
    // to, for an icon or a metafile) only when the first row is read, after the conversion has
    // emptied its buffer; reading through a source keeps that order.
    using ImageSource = std::function<const QImage&()>;

    // An image held here, shared and not copied when it is already QImage::Format_RGB32 or
    // QImage::Format_ARGB32; any other format is converted to Format_ARGB32 first.
    explicit ImageRows(QImage image, HoleValue holeValue = std::nullopt);

    // An image of width x height that source hands out at every row read. A row outside the
    // image it hands out throws std::out_of_range, an image that is not 32 bits a pixel
    // std::invalid_argument.
    ImageRows(int width, int height, ImageSource source, HoleValue holeValue = std::nullopt);

    // Sets what a fully transparent pixel reads as from now on.
    void setHoleValue(HoleValue value) { m_holeValue = value; }

    void readRow(int y, quadrino::ColorValue* out) const override;
    // The stored colour, whatever the pixel's alpha and the hole value.
    quadrino::ColorValue colorAt(int x, int y) const override;

private:
    // The image that row y is read from, once it is known to hold the row.
    const QImage& imageHolding(int y) const;

    QImage m_image;
    ImageSource m_source;
    HoleValue m_holeValue;
};

} // namespace pictures
