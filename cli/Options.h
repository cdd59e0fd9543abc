// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ConversionRequest.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

enum class Verbosity { Quiet, Normal, Verbose };

// The name that stands for standard input among the pictures, and for standard output after -o.
inline constexpr const char* standardStream = "-";

struct Options {
    // The conversion asked for: --mode, --background or --background-at, --vertical,
    // --horizontal, --scale, --max-bytes and --tolerance; each job names its page after its
    // picture.
    quadrino::ConversionRequest request;
    bool page = false; // --page: a whole HTML document instead of a fragment
    // --icon-size: the square image of an icon to convert; without it the largest. Other
    // pictures ignore it.
    std::optional<int> iconSize;
    std::string output = standardStream; // -o
    std::string outputDir;               // --output-dir; empty when not given
    // --preview: a PNG of the picture as the lossy compact table shows it.
    std::optional<std::string> preview;
    bool sizeOnly = false;
    Verbosity verbosity = Verbosity::Normal;
    bool help = false;
    bool version = false;
    std::vector<std::string> pictures;
};

// A command line that cannot be run; what() is the one line to show, without the program's name.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the arguments after the program's name. With --help or --version the rest is not
// checked. Throws UsageError.
Options parseOptions(const std::vector<std::string>& arguments);

// "photos/cat.png" with the folder "out" gives "out/cat.html".
std::string outputPathFor(const std::string& picture, const std::string& outputDir);

} // namespace cli
