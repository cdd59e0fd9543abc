// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"
#include "conversion/Picture.h"

#include <string>
#include <vector>

namespace fidelity {

// A picture the suite renders, with the background colour its conversion is given.
struct TestPicture {
    std::string name;
    quadrino::MemoryPicture picture;
    quadrino::ColorValue background;
};

// The colour of the page behind every table. No generated picture uses it, so a cell that wrongly
// lets the page show through can never pass for a painted one.
inline constexpr quadrino::ColorValue pageColor = 0x5A3C1E;

// The pictures whose pixels are compared, each from its own fixed seed, in the order they are
// placed on the page.
std::vector<TestPicture> makeTestPictures();

// The test pictures plus those that exercise the compact table's own ways: a flat picture (one
// empty cell holds the table's one row), colours that HTML's legacy rules could write shorter,
// transparent holes in a logo, a picture that leaves whole rows and columns to the table's own
// colour, flat bands that fold into one row each, a patchwork of shapes whose rows get their
// heights from empty cells and cut cells, and pictures whose every row or last rows end in
// background, so that no painted cell reaches the last column or rows: anti-aliased lettering on
// white, lettering set against the right edge with a margin, a band of background at the bottom,
// and a square at the left of a white row.
std::vector<TestPicture> makeCompactPictures();

// The picture with every pixel made a scale x scale block, as a scaled conversion should show it.
quadrino::MemoryPicture scaledPicture(const quadrino::Picture& picture, int scale);

// Pictures for the empty frame, which reads only the size.
std::vector<TestPicture> makeFramePictures();

} // namespace fidelity
