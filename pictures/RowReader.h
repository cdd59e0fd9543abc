// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"
#include "pictures/DecodedPicture.h"
#include "pictures/PictureError.h"

#include <vector>

#include <QRgb>

namespace pictures {

// The one reader of a format's pixels, under the streamed picture (StreamedRows) and the picture
// decoded whole (decodeRows) alike, so that the two cannot disagree: each row is decoded from the
// file's bytes when it is asked for. Rows may be asked for in any order, but for a reader that
// says it only goes forwards; each reads ahead in the order the conversions read, top row first.
class RowReader {
public:
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;
    virtual ~RowReader() = default;

    int width() const { return m_width; }
    int height() const { return m_height; }
    // Whether pixels carry alpha; without it every pixel comes out opaque.
    bool hasAlpha() const { return m_alpha; }

    // Row y (0 = top) as width() pixels, not premultiplied. Throws pictures::PictureError when
    // the row's bytes are damaged or cannot be read.
    virtual void readRow(int y, QRgb* out) const = 0;
    // The same row as colour values, alpha ignored. A reader whose pixels allow it overrides this
    // to skip the trip through QRgb.
    virtual void readColorValues(int y, quadrino::ColorValue* out) const;

protected:
    RowReader(int width, int height, bool alpha);

private:
    int m_width;
    int m_height;
    bool m_alpha;
    mutable std::vector<QRgb> m_pixels;
};

// Every row of reader in one image: Format_ARGB32 when the reader has alpha, else Format_RGB32.
// Throws outOfMemory when the image cannot be allocated, and whatever the reader throws.
DecodedPicture decodeRows(const RowReader& reader, PictureFormat format, bool transparentHoles,
                          const PictureError& outOfMemory);

} // namespace pictures
