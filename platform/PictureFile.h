// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/DecodedPicture.h"

#include <QString>

namespace platform {

// Loads a picture file for the window, by its name's extension, letter case ignored: "bmp" as a
// bitmap, "ico" as an icon (the image nearest 32 x 32; cursors refused), "emf" and "wmf" as
// metafiles. The bytes go through the same decoders as the command line's. Throws
// platform::Exception in the window's long-standing words, which say only which kind of file
// failed, never why:
//   "Unknown picture file extension (.%s)"  the extension as typed; a name without one gives "(.)"
//   "Cannot open file \"%s\". %s"           the absolute path and the system's reason
//   "Bitmap image is not valid", "Icon image is not valid", "Metafile is not valid"
// The extension is checked before the file is touched, so an unknown kind is reported even for a
// file that does not exist.
pictures::DecodedPicture loadPictureFile(const QString& path);

} // namespace platform
