/*
 * Loads a picture from a path: the suffix, compared in lower case, picks the decoder, and a
 * picture that cannot be decoded ends in an Exception with a fixed text instead of a null image.
 */
#include "platform/pictures/PictureFile.h"

#include "platform/Exception.h"

#include <cerrno>
#include <cstring>

#include <QFileInfo>
#include <QImageReader>

namespace platform {

Graphic loadPictureFile(const QString& path) {
    const QFileInfo info(path);
    const QString extension = info.suffix();
    const QString kind = extension.toLower();
    if (kind != u"bmp" && kind != u"ico" && kind != u"emf" && kind != u"wmf") {
        throw Exception("Unknown picture file extension (." + extension.toStdString() + ")");
    }
    QImageReader reader(path, kind == u"ico" ? "ico" : "bmp");
    QImage image = reader.read();
    if (image.isNull()) {
        throw Exception(kind == u"ico" ? "Icon image is not valid" : "Bitmap image is not valid");
    }
    Graphic graphic;
    graphic.kind = kind == u"ico" ? GraphicKind::Icon : GraphicKind::Bitmap;
    // Callers get one of two 32-bit layouts, so a 1-bit bitmap and an icon with alpha can be read
    // alike.
    graphic.image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                  : QImage::Format_RGB32);
    return graphic;
}

} // namespace platform
