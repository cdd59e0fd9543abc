// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QRgb>

namespace pictures::testing {

// A GIF89a of one frame with at most four colours, written by hand since Qt reads GIF but cannot
// write it. pixels holds palette indices row by row; transparentIndex, when set, is declared
// transparent in a graphic control extension.
QByteArray gifOf(int width, int height, const std::vector<QRgb>& palette,
                 const std::vector<int>& pixels, std::optional<int> transparentIndex);

} // namespace pictures::testing
