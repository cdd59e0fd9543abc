// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/PictureError.h"

#include <string>

namespace cli {

// The command line's words for a picture that cannot be read, made from the problem, the format's
// noun and the detail: "PPM image is not valid (truncated)", "Picture too large (20000 x 10
// pixels; at most 16384 x 16384)", the system's reason alone for a file that cannot be read.
std::string pictureMessage(const pictures::PictureError& error);

} // namespace cli
