// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// Steps the conversions have in common, defined in Conversions.cpp beside them.

#include "conversion/Picture.h"

#include <string>
#include <string_view>

namespace quadrino::detail {

// Browsers read colspan above 1000 as 1000 and rowspan above 65534 as 65534, so no cell of any
// conversion may span more than that.
inline constexpr int maxColumnSpan = 1000;
inline constexpr int maxRowSpan = 65534;

// "<table width=W height=H border=0 cellspacing=0 cellpadding=0" + attributes + ">".
std::string tableOpening(const Picture& picture, std::string_view attributes);

} // namespace quadrino::detail
