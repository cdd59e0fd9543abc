#include "pictures/PictureFile.h"

#include "files/FileError.h"
#include "files/MappedFile.h"
#include "pictures/BitmapFile.h"
#include "pictures/ContainedRendering.h"
#include "pictures/IconFile.h"
#include "pictures/PictureError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pictures {

namespace {

enum class FileKind { Bitmap, Icon, EnhancedMetafile, Metafile };

FileKind kindOf(const QString& path) {
    // The extension is what follows the last dot of the file name itself, as typed; a name
    // without a dot has an empty one and is reported as "(.)".
    const QString extension = QFileInfo(path).suffix();
    const QString lower = extension.toLower();
    if (lower == u"bmp") {
        return FileKind::Bitmap;
    }
    if (lower == u"ico") {
        return FileKind::Icon;
    }
    if (lower == u"emf") {
        return FileKind::EnhancedMetafile;
    }
    if (lower == u"wmf") {
        return FileKind::Metafile;
    }
    throw PictureError("Unknown picture file extension (." + extension.toStdString() + ")");
}

// The window names a file it cannot open by its full path.
files::MappedFile mapped(const QString& path) {
    try {
        return files::MappedFile(QFile::encodeName(path).toStdString());
    } catch (const files::FileError& error) {
        const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        throw PictureError("Cannot open file \"" + absolute.toStdString() + "\". " + error.what());
    }
}

} // namespace

Graphic loadPictureFile(const QString& path) {
    const FileKind kind = kindOf(path);
    const files::MappedFile file = mapped(path);
    Graphic graphic;
    switch (kind) {
    case FileKind::Bitmap: {
        BitmapProblem problem = BitmapProblem::None;
        graphic.kind = GraphicKind::Bitmap;
        graphic.image = decodeBitmap(file.bytes(), problem);
        if (graphic.image.isNull()) {
            throw PictureError("Bitmap image is not valid");
        }
        break;
    }
    case FileKind::Icon:
        graphic.kind = GraphicKind::Icon;
        graphic.image = decodeIcon(file.bytes());
        if (graphic.image.isNull()) {
            throw PictureError("Icon image is not valid");
        }
        break;
    case FileKind::EnhancedMetafile:
    case FileKind::Metafile:
        graphic.kind = GraphicKind::Metafile;
        graphic.image = renderMetafileContained(
            kind == FileKind::EnhancedMetafile ? MetafileKind::Enhanced : MetafileKind::Placeable,
            file.bytes());
        if (graphic.image.isNull()) {
            throw PictureError("Metafile is not valid");
        }
        break;
    }
    return graphic;
}

} // namespace pictures
