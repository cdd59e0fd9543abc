// SPDX-License-Identifier: GPL-2.0-or-later

// Placeable Windows metafiles (.wmf): our header and record checks, then libwmf and Qt SVG, as
// the renderer process runs them.
#include "fuzz/FuzzApplication.h"
#include "pictures/metafile/renderer/MetafileRendering.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QImage image =
        pictures::renderMetafileHere(pictures::MetafileKind::Placeable, {data, size});
    if (!image.isNull() && image.format() != QImage::Format_ARGB32) {
        std::abort();
    }
    return 0;
}
