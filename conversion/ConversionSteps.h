#pragma once

// Steps the conversions have in common.

#include "conversion/Picture.h"

#include <string>
#include <string_view>

namespace quadrino::detail {

// Throws ConversionError for a picture with a width or height below 1.
void checkPictureSize(const Picture& picture);

// Throws ConversionError for a scale outside 1 to maxScale.
void checkScale(int scale);

// "<table width=W height=H border=0 cellspacing=0 cellpadding=0" + attributes + ">".
std::string tableOpening(const Picture& picture, std::string_view attributes);

} // namespace quadrino::detail
