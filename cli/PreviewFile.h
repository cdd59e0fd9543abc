// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"

#include <string>
#include <vector>

namespace cli {

// Writes pixels as a PNG: the picture as a lossy compact table shows it, holes without a
// background (noBackground) fully transparent. The file is replaced only once the whole PNG is
// written, as the markup's is. Throws files::FileError.
void writePreview(const std::string& path, int width, int height,
                  const std::vector<quadrino::ColorValue>& pixels);

} // namespace cli
