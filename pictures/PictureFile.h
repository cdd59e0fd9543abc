#pragma once

#include "pictures/Graphic.h"

#include <QString>

namespace pictures {

// Loads a picture by its file name's extension, letter case ignored: "bmp" as a bitmap, "ico" as
// an icon, "emf" and "wmf" as metafiles. Throws pictures::PictureError with the user's message:
//   "Unknown picture file extension (.%s)"  the extension as typed; a name without one gives "(.)"
//   "Cannot open file \"%s\". %s"           the absolute path and the system's reason
//   "Bitmap image is not valid", "Icon image is not valid", "Metafile is not valid"
// The extension is checked before the file is touched, so an unknown kind is reported even for a
// file that does not exist.
Graphic loadPictureFile(const QString& path);

} // namespace pictures
