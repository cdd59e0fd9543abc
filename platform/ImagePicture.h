#pragma once

#include "conversion/Picture.h"
#include "platform/Image.h"

namespace platform {

// The picture of a TImage as the conversions read it: the control's width and height, and the
// rows of its bitmap as colour values. Reading a row of an icon or a metafile throws what
// TImage::bitmap() throws; with no picture loaded the first row read makes it a white bitmap.
class ImagePicture final : public quadrino::Picture {
public:
    explicit ImagePicture(TImage& image);

    void readRow(int y, quadrino::ColorValue* out) const override;

private:
    TImage* m_image;
};

} // namespace platform
