#pragma once

#include <stdexcept>

namespace quadrino {

// Raised when a conversion is handed input it cannot turn into a table (a picture without pixels).
class ConversionError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

} // namespace quadrino
