// SPDX-License-Identifier: GPL-2.0-or-later

// Enhanced metafiles (.emf): our record walk, then libemf2svg and Qt SVG, as the renderer
// process runs them.
#include "fuzz/FuzzApplication.h"
#include "pictures/metafile/renderer/MetafileRendering.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QImage image =
        pictures::renderMetafileHere(pictures::MetafileKind::Enhanced, {data, size});
    if (!image.isNull() && image.format() != QImage::Format_ARGB32) {
        std::abort();
    }
    return 0;
}
