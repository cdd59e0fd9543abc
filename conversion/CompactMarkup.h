// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// The pieces of the compact table's markup, shared by the writer and by the layout, which counts
// their bytes when it chooses rectangles.

#include <string_view>

namespace quadrino::detail {

inline constexpr std::string_view colspanAttribute = " colspan=";
inline constexpr std::string_view rowspanAttribute = " rowspan=";
inline constexpr std::string_view heightAttribute = " height=";
inline constexpr std::string_view widthAttribute = " width=";
inline constexpr std::string_view bgcolorAttribute = " bgcolor=#";

} // namespace quadrino::detail
