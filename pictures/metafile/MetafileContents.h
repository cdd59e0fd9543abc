// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/DecodedPicture.h"
#include "pictures/metafile/MetafileHeader.h"

#include <optional>
#include <span>

namespace pictures {

// An enhanced metafile or a placeable one, drawn as the window draws it at its natural size; the
// renderer's canvas starts transparent, so whatever the drawing leaves untouched becomes a hole.
// Without a kind, the first bytes tell: a Windows metafile without the placeable header has no
// size of its own, and is refused. Throws pictures::PictureError as renderMetafileContained does.
DecodedPicture decodeMetafileContents(std::span<const unsigned char> bytes,
                                      std::optional<MetafileKind> kind);

} // namespace pictures
