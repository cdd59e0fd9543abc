// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <string_view>

namespace cli {

// What --help prints: the man page's synopsis, options and exit status in the same words.
std::string_view helpText();

// What --version prints, e.g. "quadrino-convert 0.1.0".
std::string_view versionText();

} // namespace cli
