// SPDX-License-Identifier: GPL-2.0-or-later

#include "cli/Options.h"

#include "conversion/ConversionRequest.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <set>
#include <string_view>

namespace cli {

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "RRGGBB" or "#RRGGBB" as in HTML, red first, into a colour value, which keeps red lowest.
std::optional<quadrino::ColorValue> parseColor(std::string_view text) {
    if (!text.empty() && text.front() == '#') {
        text.remove_prefix(1);
    }
    if (text.size() != 6) {
        return std::nullopt;
    }
    // from_chars stops at the first character it cannot use and still reports success, so "12zz99"
    // would pass as 12 without this check.
    for (const char c : text) {
        if (!isHexDigit(c)) {
            return std::nullopt;
        }
    }
    unsigned html = 0;
    std::from_chars(text.data(), text.data() + text.size(), html, 16);
    // Red and blue change places and green stays: "FF8000" is read as 0xFF8000 and becomes
    // 0x0080FF.
    return ((html >> 16) & 0xFFu) | (html & 0xFF00u) | ((html & 0xFFu) << 16);
}

// Reads a whole number from 0 that fills the entire text; --scale and --icon-size use it too and
// add their own ranges. Empty text, "+5", "12a" and numbers too large for an int all give nullopt.
std::optional<int> parseCoordinate(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<quadrino::Background> parsePosition(std::string_view text) {
    // The first comma divides the text, so "3,4,5" leaves "4,5" for y, which is refused. "3, 4" is
    // refused as well, because from_chars skips no spaces.
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    const auto x = parseCoordinate(text.substr(0, comma));
    const auto y = parseCoordinate(text.substr(comma + 1));
    if (!x || !y) {
        return std::nullopt;
    }
    // Whether the pixel lies inside the picture cannot be checked here, as no picture has been
    // read yet.
    return quadrino::Background::pixel(*x, *y);
}

// A number of bytes: digits, or digits and "k" for thousands ("95k" is 95000).
std::optional<std::int64_t> parseBytes(std::string_view text) {
    std::int64_t factor = 1;
    if (text.ends_with('k')) {
        factor = 1000;
        text.remove_suffix(1);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "k" alone leaves empty text and is refused, as are "0" and "1.5k". The limit is divided by
    // the factor before the multiplication, so the product cannot overflow: with "k" the largest
    // number taken is 9223372036854775.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > std::numeric_limits<std::int64_t>::max() / factor) {
        return std::nullopt;
    }
    return value * factor;
}

// A CIEDE2000 difference from 0 to the largest tolerance, written as a plain decimal.
std::optional<double> parseTolerance(std::string_view text) {
    double value = 0.0;
    // The fixed format leaves the exponent of "1e1" unread, so the check of the end refuses it.
    // The decimal sign is a point whatever the locale.
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // from_chars also accepts "nan" and "inf". The range is written as a negated condition because
    // comparisons with NaN are false, so NaN is refused along with values out of range.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !(value >= 0.0 && value <= quadrino::maxTolerance)) {
        return std::nullopt;
    }
    return value;
}

quadrino::Mode parseMode(const std::string& text) {
    // "css" is the style-sheet table's earlier name, kept for the scripts that use it.
    if (text == "css") {
        return quadrino::Mode::StyleSheet;
    }
    if (const std::optional<quadrino::Mode> mode = quadrino::modeNamed(text)) {
        return *mode;
    }
    throw UsageError("unknown mode '" + text + "' (table, style-sheet, frame or compact)");
}

// Reads the options and the picture names; the checks across options come afterwards.
class Parser {
public:
    explicit Parser(const std::vector<std::string>& arguments)
        : m_arguments(arguments) {}

    // Goes through the arguments once; m_next moves on here and again in value() when an option
    // takes the next argument. An option given twice keeps its last value, so "--scale 2 --scale
    // 3" gives 3. What depends on several options is checked after the loop, which makes their
    // order on the command line irrelevant.
    Options parse() {
        bool optionsEnded = false;
        bool backgroundGiven = false;
        bool backgroundAtGiven = false;
        bool outputGiven = false;
        bool quiet = false;
        bool verbose = false;
        while (m_next < m_arguments.size()) {
            std::string argument = m_arguments[m_next++];
            // A lone "-" is a picture here, although it starts with a dash, and so is an empty
            // argument. After "--" everything is a picture, even a second "--".
            if (optionsEnded || argument == standardStream || argument.empty() ||
                argument.front() != '-') {
                m_options.pictures.push_back(argument);
                continue;
            }
            if (argument == "--") {
                optionsEnded = true;
                continue;
            }
            // "--name=value" is the same as "--name value".
            if (const auto equals = argument.find('=');
                argument.starts_with("--") && equals != std::string::npos) {
                // The first "=" divides, so "--output=a=b" gives the value "a=b". Short options
                // are not divided: "-o=x" is looked up whole and ends as an unknown option.
                m_inlineValue = argument.substr(equals + 1);
                argument.resize(equals);
            }
            // Kept without the "=value" part, for the message value() throws when the argument
            // list runs out.
            m_current = argument;
            if (argument == "--help" || argument == "-h") {
                m_options.help = true;
            } else if (argument == "--version") {
                m_options.version = true;
            } else if (argument == "--mode") {
                request().mode = parseMode(value());
            } else if (argument == "--background") {
                const std::string text = value();
                // --background and --background-at fill the same field, so the field cannot tell
                // afterwards that both were given; these flags can.
                backgroundGiven = true;
                if (text == "none") {
                    request().background = quadrino::Background::none();
                } else if (const auto color = parseColor(text)) {
                    request().background = quadrino::Background::color(*color);
                } else {
                    throw UsageError("--background wants RRGGBB, #RRGGBB or none, not '" + text +
                                     "'");
                }
            } else if (argument == "--background-at") {
                const std::string text = value();
                const std::optional<quadrino::Background> pixel = parsePosition(text);
                if (!pixel) {
                    throw UsageError("--background-at wants X,Y (two whole numbers from 0), "
                                     "not '" +
                                     text + "'");
                }
                request().background = *pixel;
                backgroundAtGiven = true;
            } else if (argument == "--vertical") {
                request().percentRowHeights = true;
            } else if (argument == "--horizontal") {
                request().percentColumnWidths = true;
            } else if (argument == "-o" || argument == "--output") {
                m_options.output = value();
                // The flag records that -o was given at all, so that "-o -" also counts as a
                // destination when it is combined with --size or --output-dir.
                outputGiven = true;
            } else if (argument == "--output-dir") {
                m_options.outputDir = value();
                if (m_options.outputDir.empty()) {
                    throw UsageError("--output-dir wants a folder name");
                }
            } else if (argument == "--scale") {
                const std::string text = value();
                const auto scale = parseCoordinate(text);
                if (!scale || *scale < 1 || *scale > quadrino::maxScale) {
                    throw UsageError("--scale wants a whole number from 1 to " +
                                     std::to_string(quadrino::maxScale) + ", not '" + text + "'");
                }
                request().scale = *scale;
            } else if (argument == "--max-bytes") {
                const std::string text = value();
                const auto bytes = parseBytes(text);
                if (!bytes) {
                    throw UsageError("--max-bytes wants a number of bytes from 1, with k for "
                                     "thousands (95k), not '" +
                                     text + "'");
                }
                lossy().maxBytes = *bytes;
            } else if (argument == "--tolerance") {
                const std::string text = value();
                const auto tolerance = parseTolerance(text);
                if (!tolerance) {
                    throw UsageError("--tolerance wants a CIEDE2000 difference from 0 to " +
                                     std::to_string(static_cast<int>(quadrino::maxTolerance)) +
                                     ", such as 2.5, not '" + text + "'");
                }
                lossy().tolerance = *tolerance;
            } else if (argument == "--preview") {
                m_options.preview = value();
                if (m_options.preview->empty()) {
                    throw UsageError("--preview wants a file name");
                }
                // A PNG among the markup on standard output would spoil both, and a file named
                // "-" would surprise whoever expects "-" to mean a stream, as it does elsewhere.
                if (*m_options.preview == standardStream) {
                    throw UsageError("--preview wants a file name, not standard output ('-')");
                }
            } else if (argument == "--icon-size") {
                // An icon directory holds sizes of 1 to 256 pixels each way.
                const std::string text = value();
                const auto size = parseCoordinate(text);
                if (!size || *size < 1 || *size > 256) {
                    throw UsageError("--icon-size wants a whole number from 1 to 256, not '" +
                                     text + "'");
                }
                m_options.iconSize = *size;
            } else if (argument == "--page") {
                m_options.page = true;
            } else if (argument == "--size") {
                m_options.sizeOnly = true;
            } else if (argument == "--quiet" || argument == "-q") {
                quiet = true;
            } else if (argument == "--verbose" || argument == "-v") {
                verbose = true;
            } else {
                throw UsageError("unknown option '" + argument + "'");
            }
            // value() empties m_inlineValue, so text still in it belongs to an option that takes
            // none, as in "--page=yes". Without this check the text would pass to the next option
            // that asks for a value.
            if (m_inlineValue) {
                throw UsageError("option '" + argument + "' takes no value");
            }
        }
        // Returns before the checks across options, so --help works without a picture. Errors
        // found in the loop still come first: "--help --nonsense" is an unknown option.
        if (m_options.help || m_options.version) {
            return m_options;
        }
        if (quiet && verbose) {
            throw UsageError("--quiet and --verbose cannot be used together");
        }
        m_options.verbosity = quiet     ? Verbosity::Quiet
                              : verbose ? Verbosity::Verbose
                                        : Verbosity::Normal;
        // The other modes are the window's bytes, which know no scale.
        if (request().scale != 1 && request().mode != quadrino::Mode::Compact) {
            throw UsageError("--scale applies to --mode compact only");
        }
        // When both lossy options were given, the message names --max-bytes.
        if (request().lossy && request().mode != quadrino::Mode::Compact) {
            throw UsageError(
                std::string(request().lossy->maxBytes ? "--max-bytes" : "--tolerance") +
                " applies to --mode compact only");
        }
        if (m_options.preview && !request().lossy) {
            throw UsageError("--preview shows the table of --max-bytes or --tolerance; give one");
        }
        // There is one preview file, so several pictures would all go to the same name.
        if (m_options.preview && m_options.pictures.size() > 1) {
            throw UsageError("--preview takes one picture");
        }
        if (backgroundGiven && backgroundAtGiven) {
            throw UsageError("--background and --background-at cannot be used together");
        }
        checkDestinations(outputGiven);
        return m_options;
    }

private:
    quadrino::ConversionRequest& request() { return m_options.request; }
    // The object is made by whichever of --max-bytes and --tolerance comes first, and the other
    // adds to it. That it exists is what tells the later checks that a lossy table was asked for.
    quadrino::LossyCompact& lossy() {
        if (!request().lossy) {
            request().lossy.emplace();
        }
        return *request().lossy;
    }

    // The option's value: after "=" when given so, else the next argument.
    std::string value() {
        if (m_inlineValue) {
            std::string text = std::move(*m_inlineValue);
            // Moving the text out leaves the optional set, so it must be reset; otherwise parse()
            // would take the value as unused and refuse the option.
            m_inlineValue.reset();
            return text;
        }
        if (m_next >= m_arguments.size()) {
            throw UsageError("option '" + m_current + "' needs a value");
        }
        // The next argument is taken whatever it looks like. That lets "-o -" name standard
        // output, and it also means that "-o --page" names a file "--page".
        return m_arguments[m_next++];
    }

    // Runs last, on the complete list of pictures. The cases are tried in turn: sizes only, a
    // folder, then a single destination; the first two return once their own conflicts are ruled
    // out.
    void checkDestinations(bool outputGiven) {
        const std::vector<std::string>& pictures = m_options.pictures;
        if (pictures.empty()) {
            throw UsageError("no picture given");
        }
        std::size_t fromStandardInput = 0;
        for (const std::string& picture : pictures) {
            fromStandardInput += picture == standardStream ? 1 : 0;
        }
        // This holds for every kind of output, --size included, since the first picture would use
        // up the stream.
        if (fromStandardInput > 1) {
            throw UsageError("standard input ('-') can be read only once");
        }
        if (m_options.sizeOnly) {
            if (outputGiven || !m_options.outputDir.empty()) {
                throw UsageError("--size writes no markup, so -o and --output-dir do not apply");
            }
            return;
        }
        if (!m_options.outputDir.empty()) {
            if (outputGiven) {
                throw UsageError("-o and --output-dir cannot be used together");
            }
            if (fromStandardInput != 0) {
                throw UsageError("standard input ('-') has no name to write under --output-dir");
            }
            std::set<std::string> outputs;
            for (const std::string& picture : pictures) {
                const std::string output = outputPathFor(picture, m_options.outputDir);
                // Names that differ only in folder or extension meet here: with the folder "out",
                // "a/logo.png" and "b/logo.gif" both become "out/logo.html". Refusing them
                // beforehand keeps one result from replacing the other, and two workers from
                // writing to one path.
                if (!outputs.insert(output).second) {
                    throw UsageError("two pictures would both be written to '" + output + "'");
                }
            }
            return;
        }
        if (pictures.size() > 1) {
            throw UsageError("several pictures need --output-dir (or --size)");
        }
    }

    // A reference, so the list must outlive the parser; parseOptions keeps to this by using the
    // parser up within one expression.
    const std::vector<std::string>& m_arguments;
    std::size_t m_next = 0;
    std::string m_current;
    // Set by parse() for "--name=value" and emptied by value(); it is empty whenever a new
    // argument is begun.
    std::optional<std::string> m_inlineValue;
    Options m_options;
};

} // namespace

// Throws UsageError at the first thing that is wrong, so a caller never gets half-read options.
Options parseOptions(const std::vector<std::string>& arguments) {
    return Parser(arguments).parse();
}

std::string outputPathFor(const std::string& picture, const std::string& outputDir) {
    // Only the last extension goes; a name that starts with its only dot keeps it.
    const std::filesystem::path name = std::filesystem::path(picture).filename().stem();
    // The ending is added with concat because replace_extension would cut the name again:
    // "photos/logo.v2.png" has the stem "logo.v2", which must become "logo.v2.html" and not
    // "logo.html". A picture named ".png" gives ".png.html".
    return (std::filesystem::path(outputDir) / name).concat(".html").string();
}

} // namespace cli
