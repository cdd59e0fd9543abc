// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"
#include "conversion/Picture.h"
#include "pictures/PictureInput.h"

namespace pictures {

// A picture decoded only as far as the conversion has read it: each row comes straight from the
// file when asked for, so neither the decoded picture nor the whole file has to be in memory.
// The rows must be read once each, top row first (as the streamed conversions do); reading any
// other row throws std::logic_error. A file found damaged part of the way through throws
// pictures::PictureError from readRow, after the rows before it were given out.
class StreamedPicture : public quadrino::Picture {
public:
    void readRow(int y, quadrino::ColorValue* out) const final;

    // The colour of pixel (x, y), alpha ignored (as a click on the picture reads it), without
    // disturbing the rows' order. x and y must lie inside the picture.
    quadrino::ColorValue colorAt(int x, int y) const override = 0;

    // True for a PNG or Netpbm picture with transparency: its fully transparent pixels are holes
    // that should show the page behind the table, and read as the hole value, whatever colour they
    // store.
    bool hasHoles() const { return m_holes; }
    void setHoleValue(quadrino::ColorValue value) { m_holeValue = value; }

protected:
    StreamedPicture(int width, int height, bool holes);

    quadrino::ColorValue holeValue() const { return m_holeValue; }

    // Decodes row y, which is always the row after the one decoded before. Const only because the
    // conversions see pictures as const: a streamed picture's decoding state changes as it goes.
    virtual void readNextRow(int y, quadrino::ColorValue* out) const = 0;

private:
    bool m_holes;
    quadrino::ColorValue m_holeValue = 0;
    mutable int m_nextRow = 0;
};

} // namespace pictures
