#pragma once

#include <QImage>

namespace pictures {

// What a picture file turned into. Only a bitmap has pixels that can be read back; an icon or a
// metafile is kept as the image it was drawn to, for showing.
enum class GraphicKind { Bitmap, Icon, Metafile };

struct Graphic {
    GraphicKind kind = GraphicKind::Bitmap;
    // Shown unscaled at its natural size. For a bitmap these are also the pixels that are read:
    // always QImage::Format_RGB32 or QImage::Format_ARGB32, so a row can be read as 32-bit words.
    QImage image;
};

} // namespace pictures
