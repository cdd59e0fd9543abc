// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorSpaces.h"

#include <cstddef>

namespace quadrino {

// The CIEDE2000 difference of two colours: about 1 where a careful viewer just tells them apart,
// 100 between black and white.
double colorDifference(const LabColor& first, const LabColor& second);

// The CIEDE2000 differences of count pairs, first[i] and second[i] into differences[i]: for each
// pair the very double colorDifference gives, on every build, at a fraction of the cost per pair.
void colorDifferences(const LabColor* first, const LabColor* second, double* differences,
                      std::size_t count);

} // namespace quadrino
