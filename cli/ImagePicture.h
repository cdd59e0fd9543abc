#pragma once

#include "conversion/Picture.h"

#include <QImage>

namespace cli {

// A decoded picture as the conversions read it. Every pixel becomes its colour value, alpha
// ignored (as the window reads pixels); with holes set, fully transparent pixels become the
// holeValue instead. Passing the conversion's background as holeValue makes every hole a cell
// without bgcolor whatever its stored colour, and needs no change to the conversions.
class ImagePicture final : public quadrino::Picture {
public:
    // image must be QImage::Format_RGB32 or QImage::Format_ARGB32; it is shared, not copied.
    ImagePicture(QImage image, bool holes, quadrino::ColorValue holeValue);

    void readRow(int y, quadrino::ColorValue* out) const override;

private:
    QImage m_image;
    bool m_holes;
    quadrino::ColorValue m_holeValue;
};

} // namespace cli
