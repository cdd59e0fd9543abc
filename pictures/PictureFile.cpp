// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/PictureFile.h"

#include "pictures/PictureContents.h"
#include "pictures/PictureError.h"
#include "pictures/PictureInput.h"

#include <QFile>
#include <QFileInfo>

namespace pictures {

namespace {

struct WindowKind {
    PictureFormat format;
    ContentsOptions options;
};

WindowKind kindOf(const QString& path) {
    // The extension is what follows the last dot of the file name itself, as typed; a name
    // without a dot has an empty one and is reported as "(.)".
    const QString extension = QFileInfo(path).suffix();
    const QString lower = extension.toLower();
    WindowKind kind{PictureFormat::Bitmap, {}};
    if (lower == u"bmp") {
        return kind;
    }
    if (lower == u"ico") {
        kind.format = PictureFormat::Icon;
        kind.options.icon.rule = IconChoice::Rule::NearestStandard;
        kind.options.icon.cursors = false;
        return kind;
    }
    if (lower == u"emf" || lower == u"wmf") {
        kind.format = PictureFormat::Metafile;
        kind.options.metafile = lower == u"emf" ? MetafileKind::Enhanced : MetafileKind::Placeable;
        return kind;
    }
    throw PictureError(PictureProblem::UnknownKind, PictureFormat::Unknown,
                       extension.toStdString());
}

} // namespace

DecodedPicture loadPictureFile(const QString& path) {
    try {
        const WindowKind kind = kindOf(path);
        const PictureInput input = PictureInput::fromFile(QFile::encodeName(path).toStdString(),
                                                          PictureInput::Sources::RegularFiles);
        return decodePictureContents(input.bytes(), kind.format, kind.options);
    } catch (const PictureError& error) {
        throw error.worded(MessageTexts::Window, path);
    }
}

} // namespace pictures
