#pragma once

#include <stdexcept>

namespace pictures {

// A picture that cannot be read: its message (UTF-8) is meant for the user as it stands, and the
// window's error box shows it unchanged.
class PictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace pictures
