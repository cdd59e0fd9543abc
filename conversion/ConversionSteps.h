#pragma once

// Steps the three conversions have in common.

#include "conversion/OutputBuffer.h"
#include "conversion/Picture.h"
#include "conversion/TableRows.h"

#include <string>
#include <string_view>

namespace quadrino::detail {

// Throws ConversionError for a picture with a width or height below 1.
void checkPictureSize(const Picture& picture);

// "<table width=W height=H border=0 cellspacing=0 cellpadding=0" + attributes + ">".
std::string tableOpening(const Picture& picture, std::string_view attributes);

// Adds one line per picture row. Each row's opening line is added before its pixels are read, so
// a read that fails leaves it in the buffer.
void addRows(const Picture& picture, const TableRows& rows, OutputBuffer& buffer);

} // namespace quadrino::detail
