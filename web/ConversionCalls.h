// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"
#include "conversion/LineWriter.h"
#include "conversion/Picture.h"

#include <string_view>

namespace web {

enum class Mode { Table = 0, Css = 1, Frame = 2, Compact = 3 };

// What one conversion of the page asks for, as quadrino-convert's options say it.
struct Request {
    Mode mode = Mode::Table;
    quadrino::ColorValue background = 0xFFFFFF;
    bool vertical = false;
    bool horizontal = false;
    int scale = 1;
    bool page = false;
    std::string_view title;
};

// The one place that calls into the conversion library, so that a change of its names touches
// nothing else here. Writes the markup, the page's opening first when asked, and finishes the
// writer. Throws quadrino::ConversionError for a picture or scale the conversions refuse.
void writeMarkup(const quadrino::Picture& picture, const Request& request,
                 quadrino::LineWriter& writer);

} // namespace web
