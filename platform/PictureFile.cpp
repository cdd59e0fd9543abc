// SPDX-License-Identifier: GPL-2.0-or-later

#include "platform/PictureFile.h"

#include "pictures/PictureContents.h"
#include "pictures/PictureError.h"
#include "pictures/PictureInput.h"
#include "platform/Exception.h"

#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

using pictures::PictureFormat;
using pictures::PictureProblem;

struct WindowKind {
    PictureFormat format;
    pictures::ContentsOptions options;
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
        kind.options.icon.rule = pictures::IconChoice::Rule::NearestStandard;
        kind.options.icon.cursors = false;
        return kind;
    }
    if (lower == u"emf" || lower == u"wmf") {
        kind.format = PictureFormat::Metafile;
        kind.options.metafile =
            lower == u"emf" ? pictures::MetafileKind::Enhanced : pictures::MetafileKind::Placeable;
        return kind;
    }
    throw Exception("Unknown picture file extension (." + extension.toStdString() + ")");
}

// The window names only the kind of file it was told to load, whatever was wrong inside.
std::string notValid(PictureFormat format) {
    switch (format) {
    case PictureFormat::Icon:
        return "Icon image is not valid";
    case PictureFormat::Metafile:
        return "Metafile is not valid";
    default:
        return "Bitmap image is not valid";
    }
}

std::string windowMessage(const pictures::PictureError& error, const QString& path) {
    switch (error.problem()) {
    case PictureProblem::Unreadable: {
        const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        return "Cannot open file \"" + absolute.toStdString() + "\". " + error.detail();
    }
    case PictureProblem::Renderer:
        return error.detail();
    default:
        return notValid(error.format());
    }
}

} // namespace

pictures::DecodedPicture loadPictureFile(const QString& path) {
    const WindowKind kind = kindOf(path);
    try {
        const auto input = pictures::PictureInput::fromFile(
            QFile::encodeName(path).toStdString(), pictures::PictureInput::Sources::RegularFiles);
        return pictures::decodePictureContents(input.bytes(), kind.format, kind.options);
    } catch (const pictures::PictureError& error) {
        throw Exception(windowMessage(error, path));
    }
}

} // namespace platform
