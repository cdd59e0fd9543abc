// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"
#include "conversion/Picture.h"
#include "tests/fidelity/PageLayout.h"

#include <cstdint>
#include <string>
#include <vector>

#include <QImage>

namespace fidelity {

struct RegionDifference {
    std::int64_t differing = 0; // pixels of the region and its ring that are not as expected
    std::int64_t compared = 0;
    std::vector<std::string> samples; // the first few differences, "(x, y) expected ... got ..."
};

// Compares the screenshot at place with the picture as a page should show it: each pixel in its
// own colour, except that pixels of the background colour show the page. The one-pixel ring
// around the picture must show the page as well, so a table laid out larger than the picture,
// or moved, counts as different too. Pixels outside the screenshot count as different.
RegionDifference compareRegion(const QImage& screenshot, Place place,
                               const quadrino::Picture& picture, quadrino::ColorValue background,
                               quadrino::ColorValue page);

} // namespace fidelity
