// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/metafile/MetafileContents.h"

#include "pictures/PictureError.h"
#include "pictures/metafile/ContainedRendering.h"

#include <algorithm>
#include <initializer_list>

namespace pictures {

namespace {

// Settles the metafile's kind from its first four bytes when the caller gives none, then has it
// rendered and wraps the image as a decoded picture.
bool startsWith(std::span<const unsigned char> bytes, std::initializer_list<unsigned char> magic) {
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

} // namespace

DecodedPicture decodeMetafileContents(std::span<const unsigned char> bytes,
                                      std::optional<MetafileKind> kind) {
    if (!kind) {
        // A little-endian 1, the type of an enhanced metafile's header record. This only picks the
        // kind: renderMetafileContained checks the rest of the file.
        const bool enhanced = startsWith(bytes, {1, 0, 0, 0});
        if (!enhanced && !startsWith(bytes, {0xD7, 0xCD, 0xC6, 0x9A})) {
            throw PictureError::invalid(PictureFormat::Metafile, "no placeable header");
        }
        // From here kind has a value on both paths, which the dereference below relies on.
        kind = enhanced ? MetafileKind::Enhanced : MetafileKind::Placeable;
    }
    DecodedPicture picture;
    picture.format = PictureFormat::Metafile;
    // A failed rendering throws and never gives a null image, so none is tested for.
    picture.image = renderMetafileContained(*kind, bytes);
    picture.transparentHoles = true;
    return picture;
}

} // namespace pictures
