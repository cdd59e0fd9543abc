// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <string>
#include <string_view>

namespace quadrino {

// The start of a minimal HTML5 document around a conversion's markup, so that the output opens in
// a browser as it is: doctype, UTF-8 charset, the title and a body without margin, in one line.
// Everything after it (the markup) is the body; the end tags of body and html are optional and
// left out. The title is escaped, so a picture named "<b>&.png" shows as that text, and bytes
// that are not UTF-8 become U+FFFD, as the declared charset demands.
std::string pageOpening(std::string_view title);

// Text escaped for an HTML element's content: "&" and "<" (and ">", for readers that look for
// it) as character references, malformed UTF-8 replaced by U+FFFD.
std::string escapedText(std::string_view text);

} // namespace quadrino
