// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"
#include "conversion/Picture.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quadrino {

// The four conversions.
enum class Mode {
    // One cell per pixel in the first row (each with a width), one per run of equal pixels after.
    Table,
    // Runs merged in every row, sized by a small style sheet scoped to a random class name.
    StyleSheet,
    // An empty one-cell table of the picture's size; reads no pixel.
    Frame,
    // The smallest table that still shows every pixel exactly: rectangles of one colour.
    Compact,
};

// The name of a mode as the command line and the page spell it: "table", "style-sheet", "frame",
// "compact".
std::string_view modeName(Mode mode);
// The mode of that name, or none.
std::optional<Mode> modeNamed(std::string_view name);

// The colour whose cells carry no bgcolor, so that the page shows through them.
class Background {
public:
    enum class Kind {
        Color,
        // The colour of one pixel of the picture, whatever its alpha, as a click picks it.
        Pixel,
        // None: every opaque pixel keeps its colour; only transparent holes show the page.
        None,
    };

    static Background color(ColorValue value) { return {Kind::Color, value, 0, 0}; }
    static Background pixel(int x, int y) { return {Kind::Pixel, 0, x, y}; }
    static Background none() { return {Kind::None, noBackground, 0, 0}; }

    Kind kind() const { return m_kind; }
    // The colour of Kind::Color, noBackground for Kind::None.
    ColorValue value() const { return m_value; }
    int x() const { return m_x; }
    int y() const { return m_y; }

private:
    Background(Kind kind, ColorValue value, int x, int y)
        : m_kind(kind)
        , m_value(value)
        , m_x(x)
        , m_y(y) {}

    Kind m_kind;
    ColorValue m_value;
    int m_x;
    int m_y;
};

// Supplies the number in the class name of the style-sheet table; tests replace it to get a fixed
// name.
using ClassNumberSource = std::function<int()>;

// Reseeds a pseudo-random generator from the clock on each call and draws a number in 0..99999.
int randomClassNumber();

// The largest number of CSS pixels per picture pixel, each way, that the compact table takes.
inline constexpr int maxScale = 100;

// The largest CIEDE2000 tolerance of a lossy compact table: that of black against white.
inline constexpr double maxTolerance = 100.0;

// The most pixels a lossy compact table takes: it holds each pixel's colour in three forms and
// every tolerance tried as a picture of its own, about 40 bytes a pixel, and the pictures it is
// for, pictures that go into mail, are far smaller.
inline constexpr std::int64_t maxLossyPixels = std::int64_t{4096} * 4096;

// A compact table allowed to stray from the picture's exact colours to be smaller: neighbouring
// pixels of nearly the same colour may then share one cell (see ColorReduction).
struct LossyCompact {
    // Pixels whose CIEDE2000 difference is at most this may share a cell: the tolerance used
    // when no budget is given, and the largest the search may reach when one is. Without it, a
    // budget may take any tolerance up to maxTolerance.
    std::optional<double> tolerance{};
    // The most bytes the whole output may take, line ends included. The table is the exact one
    // when that fits, else the one of the smallest tolerance found that fits.
    std::optional<std::int64_t> maxBytes{};
};

// Everything one conversion is asked for. The window, the command line and the page fill one in;
// a field that does not apply to the mode is not read.
struct ConversionRequest {
    Mode mode = Mode::Table;
    Background background = Background::color(0xFFFFFF);
    // Row heights as percentages of the table (table and style sheet).
    bool percentRowHeights = false;
    // Column widths as percentages of the table (table).
    bool percentColumnWidths = false;
    // CSS pixels per picture pixel, each way, 1 to maxScale (compact).
    int scale = 1;
    // Colours may change within a tolerance or to fit a budget (compact).
    std::optional<LossyCompact> lossy{};
    // A whole HTML document with this title around the table, rather than the bare fragment.
    std::optional<std::string> pageTitle{};
    // The style-sheet table's class number.
    ClassNumberSource classNumber = randomClassNumber;
};

// What makes a request impossible for a picture: one kind, with the values that describe it, for
// each front end to word its own way.
struct RequestProblem {
    enum class Kind {
        // A picture whose width or height is below 1.
        EmptyPicture,
        // A compact table's scale outside 1 to maxScale.
        ScaleOutOfRange,
        // A background pixel outside the picture.
        PixelOutsidePicture,
        // A lossy compact table's tolerance outside 0 to maxTolerance (or not a number).
        ToleranceOutOfRange,
        // A budget of fewer than 1 byte.
        BudgetOutOfRange,
        // A budget smaller than the smallest table the largest tolerance allowed gives.
        BudgetUnreachable,
        // A lossy compact table of a picture of more than maxLossyPixels.
        TooLargeForLossy,
    };
    Kind kind;
    int pictureWidth = 0;
    int pictureHeight = 0;
    int scale = 0;
    int x = 0;
    int y = 0;
    double tolerance = 0.0;
    // The budget asked for, and the smallest output that could be reached.
    std::int64_t maxBytes = 0;
    std::int64_t smallestBytes = 0;
};

// The problem in plain English, e.g. "Cannot scale by 0: the scale must be 1 to 100".
std::string describe(const RequestProblem& problem);

// Raised by a conversion handed a request that checkRequest() refuses, or whose budget cannot be
// met, before anything is written.
class ConversionError : public std::invalid_argument {
public:
    explicit ConversionError(const RequestProblem& problem)
        : std::invalid_argument(describe(problem))
        , m_problem(problem) {}

    const RequestProblem& problem() const { return m_problem; }

private:
    RequestProblem m_problem;
};

// The first problem that keeps the request from being carried out on the picture, or none. Reads
// no pixel.
std::optional<RequestProblem> checkRequest(const ConversionRequest& request,
                                           const Picture& picture);

// The colour the request's background stands for in the picture: its colour, the colour of its
// pixel as Picture::colorAt() gives it, or noBackground. Throws ConversionError as
// checkRequest() would for a pixel outside the picture.
ColorValue backgroundColor(const ConversionRequest& request, const Picture& picture);

} // namespace quadrino
