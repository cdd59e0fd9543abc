// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <stdexcept>

namespace platform {

// A failure whose message (UTF-8) is shown to the user as it stands by the application's error
// box. Everything the platform layer refuses (a picture it cannot load, a pixel it cannot read, a
// file it cannot write) is reported with this type.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace platform
