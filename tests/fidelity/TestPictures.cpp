// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/fidelity/TestPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

namespace fidelity {
namespace {

using quadrino::ColorValue;
using quadrino::MemoryPicture;

// std::mt19937 is specified bit for bit, unlike the standard distributions, so the pictures are
// the same with every standard library.
class ColorSource {
public:
    explicit ColorSource(std::uint32_t seed)
        : m_engine(seed) {}

    int below(int limit) {
        return static_cast<int>(m_engine() % static_cast<std::uint32_t>(limit));
    }

    ColorValue color() {
        for (;;) {
            const ColorValue value = m_engine() & 0xFFFFFFu;
            if (value != pageColor) {
                return value;
            }
        }
    }

    std::vector<ColorValue> palette(int size) {
        std::vector<ColorValue> colors;
        while (static_cast<int>(colors.size()) < size) {
            const ColorValue value = color();
            if (std::find(colors.begin(), colors.end(), value) == colors.end()) {
                colors.push_back(value);
            }
        }
        return colors;
    }

    // A colour outside the palette, for a background that no pixel has.
    ColorValue colorOutside(const std::vector<ColorValue>& palette) {
        for (;;) {
            const ColorValue value = color();
            if (std::find(palette.begin(), palette.end(), value) == palette.end()) {
                return value;
            }
        }
    }

private:
    std::mt19937 m_engine;
};

MemoryPicture randomPixels(ColorSource& source, int width, int height,
                           const std::vector<ColorValue>& palette) {
    MemoryPicture picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.setPixel(x, y, palette[source.below(static_cast<int>(palette.size()))]);
        }
    }
    return picture;
}

// Rows of runs whose lengths are drawn from 1 to maxRun; a run is cut off at the right edge.
MemoryPicture randomRuns(ColorSource& source, int width, int height,
                         const std::vector<ColorValue>& palette, int maxRun) {
    MemoryPicture picture(width, height);
    for (int y = 0; y < height; ++y) {
        int x = 0;
        while (x < width) {
            const ColorValue color = palette[source.below(static_cast<int>(palette.size()))];
            const int end = std::min(width, x + 1 + source.below(maxRun));
            for (; x < end; ++x) {
                picture.setPixel(x, y, color);
            }
        }
    }
    return picture;
}

TestPicture singlePixel() {
    return {"pixel", MemoryPicture(1, 1, 0x0000FF), 0xFFFFFF};
}

TestPicture singleBackgroundPixel() {
    return {"pixel-background", MemoryPicture(1, 1, 0x00FF00), 0x00FF00};
}

TestPicture oneRow() {
    ColorSource source(101);
    const auto palette = source.palette(16);
    return {"one-row", randomRuns(source, 61, 1, palette, 4), palette[3]};
}

TestPicture oneColumn() {
    ColorSource source(102);
    const auto palette = source.palette(16);
    return {"one-column", randomPixels(source, 1, 61, palette), palette[3]};
}

TestPicture paletteOf(int colors, std::uint32_t seed, int width, int height,
                      bool backgroundPresent) {
    ColorSource source(seed);
    const auto palette = source.palette(colors);
    const ColorValue background = backgroundPresent ? palette[0] : source.colorOutside(palette);
    return {"palette-" + std::to_string(colors), randomPixels(source, width, height, palette),
            background};
}

TestPicture longRuns() {
    ColorSource source(104);
    const auto palette = source.palette(4);
    return {"long-runs", randomRuns(source, 120, 40, palette, 60), palette[0]};
}

// Every row ends in a run that reaches the last column, of a length that changes from row to
// row; one row is a single colour and one is all background.
TestPicture runsToLastColumn() {
    ColorSource source(105);
    const auto palette = source.palette(4);
    const int width = 50;
    const int height = 20;
    MemoryPicture picture = randomPixels(source, width, height, {palette[0], palette[1]});
    for (int y = 0; y < height; ++y) {
        const int tail = (y == 5 || y == 9) ? width : 1 + (y * 7) % width;
        const ColorValue color = y == 9 ? palette[0] : palette[2 + y % 2];
        for (int x = width - tail; x < width; ++x) {
            picture.setPixel(x, y, color);
        }
    }
    return {"runs-to-last-column", std::move(picture), palette[0]};
}

TestPicture wideStrip() {
    ColorSource source(106);
    const auto palette = source.palette(8);
    return {"strip-1000x3", randomRuns(source, 1000, 3, palette, 50), palette[1]};
}

TestPicture tallStrip() {
    ColorSource source(107);
    const auto palette = source.palette(3);
    return {"strip-3x1000", randomPixels(source, 3, 1000, palette), source.colorOutside(palette)};
}

// Smooth gradients with grain, nudged so that no pixel equals its neighbour on any side: every
// cell is a run of one, the way a photograph converts.
TestPicture photograph() {
    ColorSource source(108);
    const int width = 300;
    const int height = 200;
    MemoryPicture picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int grain = source.below(9) - 4;
            const auto channel = [grain](int value) {
                return static_cast<ColorValue>(std::clamp(value + grain, 0, 255));
            };
            ColorValue color = channel(40 + x * 200 / width) | channel(30 + y * 180 / height) << 8 |
                               channel(200 - (x + y) * 150 / (width + height)) << 16;
            while (color == pageColor || (x > 0 && color == picture.pixel(x - 1, y)) ||
                   (y > 0 && color == picture.pixel(x, y - 1))) {
                color ^= 0x010000;
                color = (color + 0x000001) & 0xFFFFFF;
            }
            picture.setPixel(x, y, color);
        }
    }
    const ColorValue background = picture.pixel(150, 100);
    return {"photo-300x200", std::move(picture), background};
}

// Large flat areas, the way a logo or a drawing looks: a frame, a disc and a diagonal bar on a
// white ground.
TestPicture logo() {
    const int width = 90;
    const int height = 60;
    const ColorValue white = 0xFFFFFF;
    MemoryPicture picture(width, height, white);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int dx = x - 60;
            const int dy = y - 30;
            if (x < 3 || y < 3 || x >= width - 3 || y >= height - 3) {
                picture.setPixel(x, y, 0x402000);
            } else if (dx * dx + dy * dy <= 18 * 18) {
                picture.setPixel(x, y, 0x0000C0);
            } else if (x - y >= 0 && x - y < 8 && x < 40) {
                picture.setPixel(x, y, 0x00A000);
            }
        }
    }
    return {"logo", std::move(picture), white};
}

TestPicture allBackground() {
    return {"all-background", MemoryPicture(20, 10, 0x336699), 0x336699};
}

TestPicture flat() {
    return {"flat", MemoryPicture(70, 40, 0x996633), 0xFFFFFF};
}

// Colours that bgcolor takes in fewer than six digits: one digit per channel, a blue of 0 or of
// 0xN0, each channel's digits equal, mixed with full six-digit colours as neighbours.
TestPicture shortColors() {
    ColorSource source(111);
    std::vector<ColorValue> palette = {0x000000, 0x00000F, 0x000A00, 0x0B0C0D, 0x000C0D,
                                       0x00000D, 0x003412, 0x00FF00, 0x003400, 0x903412,
                                       0xA03412, 0x112233, 0xFFEEDD, 0x010203};
    for (const ColorValue color : source.palette(4)) {
        palette.push_back(color);
    }
    return {"short-colors", randomRuns(source, 64, 48, palette, 5), 0xFFFFFF};
}

// The logo with transparent holes: scattered pixels and a block that show the page.
TestPicture logoWithHoles() {
    TestPicture picture = logo();
    constexpr ColorValue hole = 0x01000000; // no real pixel has a top byte
    ColorSource source(112);
    for (int i = 0; i < 300; ++i) {
        picture.picture.setPixel(source.below(90), source.below(60), hole);
    }
    for (int y = 20; y < 45; ++y) {
        for (int x = 10; x < 30; ++x) {
            picture.picture.setPixel(x, y, hole);
        }
    }
    picture.name = "logo-holes";
    picture.background = hole;
    return picture;
}

// Tall bars that leave rows in which every cell comes from above, and rows and columns at the
// edges in the table's own colour (the commonest), whose cells are left out.
TestPicture barsOnTableColor() {
    const ColorValue ground = 0x224488;
    MemoryPicture picture(60, 50, ground);
    for (int y = 5; y < 40; ++y) {
        for (int x = 4; x < 50; ++x) {
            if (x % 9 < 3) {
                picture.setPixel(x, y, x % 2 == 0 ? 0xC0C0C0 : 0x102030);
            } else if (y >= 30 && x % 9 == 5) {
                picture.setPixel(x, y, 0x00A0FF);
            }
        }
    }
    return {"bars-on-table-color", std::move(picture), 0xFFFFFF};
}

// Wider than the 1000 columns a colspan counts: a run of 1250 pixels, a block 1100 wide and
// 3 tall, and a row of short runs that ends in a long one, so the cells must be cut at 1000.
TestPicture widerThanAThousand() {
    ColorSource source(111);
    const auto palette = source.palette(4);
    const int width = 1300;
    MemoryPicture picture = randomRuns(source, width, 7, palette, 40);
    for (int x = 20; x < 1270; ++x) {
        picture.setPixel(x, 0, palette[2]);
    }
    for (int y = 2; y < 5; ++y) {
        for (int x = 150; x < 1250; ++x) {
            picture.setPixel(x, y, palette[3]);
        }
    }
    for (int x = 200; x < width; ++x) {
        picture.setPixel(x, 6, palette[1]);
    }
    return {"wide-1300x7", std::move(picture), palette[0]};
}

// A wide left margin of background that changes from row to row; one row is all background and a
// bar reaches the last row.
TestPicture leftMargin() {
    ColorSource source(112);
    const auto palette = source.palette(5);
    const int width = 90;
    const int height = 40;
    MemoryPicture picture = randomRuns(source, width, height, palette, 12);
    for (int y = 0; y < height; ++y) {
        const int margin = y == 17 ? width : 30 + (y * 11) % 25;
        for (int x = 0; x < margin; ++x) {
            picture.setPixel(x, y, palette[0]);
        }
    }
    for (int y = 20; y < height; ++y) {
        for (int x = 80; x < 84; ++x) {
            picture.setPixel(x, y, palette[4]);
        }
    }
    return {"left-margin", std::move(picture), palette[0]};
}

// Flat horizontal bands from 1 to 40 rows tall, two of them background, and one band with a
// notch: each band is one table row however many picture rows it spans.
TestPicture bands() {
    ColorSource source(113);
    const auto palette = source.palette(6);
    const int heights[] = {1, 2, 5, 17, 40, 3, 1, 12, 9};
    MemoryPicture picture(110, 90, palette[0]);
    int top = 0;
    for (std::size_t band = 0; band < std::size(heights); ++band) {
        for (int y = top; y < top + heights[band]; ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                picture.setPixel(x, y, palette[band % palette.size()]);
            }
        }
        top += heights[band];
    }
    for (int y = 30; y < 50; ++y) {
        for (int x = 40; x < 47; ++x) {
            picture.setPixel(x, y, palette[2]);
        }
    }
    return {"bands", std::move(picture), palette[0]};
}

// Shapes grown from repeats of the pixel above or to the left, in three colours, one of them the
// background: rows where only tall cells begin, whose height goes on an empty cell at the row's
// end or on a tall cell cut in two.
TestPicture patchwork() {
    ColorSource source(114);
    const auto palette = source.palette(3);
    MemoryPicture picture(80, 60);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int pick = source.below(6);
            ColorValue color = palette[static_cast<std::size_t>(source.below(3))];
            if (pick < 2 && y > 0) {
                color = picture.pixel(x, y - 1);
            } else if (pick < 4 && x > 0) {
                color = picture.pixel(x - 1, y);
            }
            picture.setPixel(x, y, color);
        }
    }
    return {"patchwork", std::move(picture), palette[0]};
}

// A stroke of a drawn letter: a segment, or an arc of a circle between two angles (in degrees,
// counterclockwise from the right, y growing downwards), in units of a letter's height.
struct Stroke {
    bool arc;
    double x0, y0, x1, y1; // segment ends, or the arc's centre and radius in x1 with y1 unused
    double from = 0, to = 0;
};

double distanceToStroke(const Stroke& stroke, double px, double py) {
    if (!stroke.arc) {
        const double dx = stroke.x1 - stroke.x0;
        const double dy = stroke.y1 - stroke.y0;
        const double length2 = dx * dx + dy * dy;
        const double t =
            length2 == 0
                ? 0
                : std::clamp(((px - stroke.x0) * dx + (py - stroke.y0) * dy) / length2, 0.0, 1.0);
        return std::hypot(px - stroke.x0 - t * dx, py - stroke.y0 - t * dy);
    }
    constexpr double degree = 3.14159265358979323846 / 180;
    const double angle = std::atan2(stroke.y0 - py, px - stroke.x0) / degree;
    const double inside = std::fmod(angle - stroke.from + 720, 360);
    if (inside <= stroke.to - stroke.from) {
        return std::abs(std::hypot(px - stroke.x0, py - stroke.y0) - stroke.x1);
    }
    double best = 1e9;
    for (const double end : {stroke.from, stroke.to}) {
        best = std::min(best, std::hypot(px - stroke.x0 - stroke.x1 * std::cos(end * degree),
                                         py - stroke.y0 + stroke.x1 * std::sin(end * degree)));
    }
    return best;
}

// The strokes of a few lower-case letters in a box 0.6 wide and 1 tall (x-height from 0.4 to 1,
// descenders to 1.25), enough to set words the way a logo's lettering looks.
std::vector<Stroke> letterStrokes(char letter) {
    const auto segment = [](double x0, double y0, double x1, double y1) {
        return Stroke{false, x0, y0, x1, y1};
    };
    const auto arc = [](double cx, double cy, double r, double from, double to) {
        return Stroke{true, cx, cy, r, 0, from, to};
    };
    switch (letter) {
    case 'q':
        return {arc(0.27, 0.7, 0.27, 0, 360), segment(0.54, 0.43, 0.54, 1.25)};
    case 'u':
        return {segment(0.02, 0.43, 0.02, 0.7), arc(0.27, 0.7, 0.25, 180, 360),
                segment(0.52, 0.43, 0.52, 0.97)};
    case 'a':
        return {arc(0.25, 0.72, 0.25, 0, 360), segment(0.5, 0.45, 0.5, 0.97)};
    case 'd':
        return {arc(0.25, 0.72, 0.25, 0, 360), segment(0.5, 0.0, 0.5, 0.97)};
    case 'r':
        return {segment(0.02, 0.43, 0.02, 0.97), arc(0.3, 0.72, 0.28, 60, 180)};
    case 'i':
        return {segment(0.05, 0.43, 0.05, 0.97), arc(0.05, 0.2, 0.02, 0, 360)};
    case 'n':
        return {segment(0.02, 0.43, 0.02, 0.97), arc(0.27, 0.7, 0.25, 0, 180),
                segment(0.52, 0.7, 0.52, 0.97)};
    case 'o':
        return {arc(0.27, 0.7, 0.26, 0, 360)};
    default:
        return {};
    }
}

double letterAdvance(char letter) {
    return letter == 'i' ? 0.25 : 0.72;
}

// Dark lettering on white, anti-aliased the way a font renderer draws it (the share of 4 x 4
// samples of each pixel inside a stroke mixes the ink with the white), so that the picture is a
// field of white with many colours along every edge. The word is placed at (left, top) and is
// size pixels tall; right-aligned at that edge when left is negative (-left from the right).
MemoryPicture lettering(int width, int height, const std::string& word, double left, double top,
                        double size, ColorValue ink) {
    std::vector<Stroke> strokes;
    double advance = 0;
    for (const char letter : word) {
        for (Stroke stroke : letterStrokes(letter)) {
            stroke.x0 += advance;
            if (!stroke.arc) {
                stroke.x1 += advance;
            }
            strokes.push_back(stroke);
        }
        advance += letterAdvance(letter);
    }
    if (left < 0) {
        left = width + left - (advance - 0.15) * size;
    }
    const double halfStroke = 0.07;
    MemoryPicture picture(width, height, 0xFFFFFF);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int inside = 0;
            for (int sample = 0; sample < 16; ++sample) {
                const double px = (x + (sample % 4 + 0.5) / 4 - left) / size;
                const double py = (y + (sample / 4 + 0.5) / 4 - top) / size;
                for (const Stroke& stroke : strokes) {
                    if (distanceToStroke(stroke, px, py) <= halfStroke) {
                        ++inside;
                        break;
                    }
                }
            }
            const auto mix = [inside](ColorValue channel) {
                return static_cast<ColorValue>((channel * inside + 255 * (16 - inside) + 8) / 16);
            };
            picture.setPixel(x, y,
                             mix(ink & 0xFF) | mix(ink >> 8 & 0xFF) << 8 | mix(ink >> 16) << 16);
        }
    }
    return picture;
}

// A word on white, white to its right and below it: every row ends in background, so no cell of
// the compact table reaches the last column or the last rows.
TestPicture textOnWhite() {
    return {"text-on-white", lettering(220, 60, "quadrino", 6, 4, 34, 0x803010), 0xFFFFFF};
}

// The word set against the right edge with a margin of 4 pixels, white above and below.
TestPicture rightAlignedText() {
    return {"text-right-aligned", lettering(220, 40, "radio", -4, 2, 26, 0x206020), 0xFFFFFF};
}

// Painted across the whole width at the top, background in the last rows.
TestPicture backgroundBelow() {
    ColorSource source(115);
    const auto palette = source.palette(5);
    MemoryPicture picture = randomRuns(source, 70, 30, palette, 9);
    for (int y = 22; y < 30; ++y) {
        for (int x = 0; x < 70; ++x) {
            picture.setPixel(x, y, palette[0]);
        }
    }
    return {"background-below", std::move(picture), palette[0]};
}

// A round badge with a radial gradient on white, the kind of picture a lossy table reduces most:
// neighbouring pixels differ by a step or two, so cells merge once a small difference may.
TestPicture radialBadge() {
    const int size = 72;
    const double centre = (size - 1) / 2.0;
    MemoryPicture picture(size, size, 0xFFFFFF);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double distance = std::hypot(x - centre, y - centre) / centre;
            if (distance <= 1.0) {
                const auto channel = [distance](double inner, double outer) {
                    return static_cast<ColorValue>(std::lround(inner + (outer - inner) * distance));
                };
                picture.setPixel(x, y,
                                 channel(250, 160) | channel(190, 20) << 8 | channel(60, 30) << 16);
            }
        }
    }
    return {"radial-badge", std::move(picture), 0xFFFFFF};
}

// The smallest picture WebKit widened: a red square at the left of a white row ten times as wide.
TestPicture squareAtTheLeft() {
    MemoryPicture picture(100, 10, 0xFFFFFF);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            picture.setPixel(x, y, 0x0000FF);
        }
    }
    return {"square-at-the-left", std::move(picture), 0xFFFFFF};
}

} // namespace

quadrino::MemoryPicture scaledPicture(const quadrino::Picture& picture, int scale) {
    MemoryPicture scaled(picture.width() * scale, picture.height() * scale);
    std::vector<ColorValue> row(static_cast<std::size_t>(picture.width()));
    for (int y = 0; y < picture.height(); ++y) {
        picture.readRow(y, row.data());
        for (int x = 0; x < picture.width(); ++x) {
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    scaled.setPixel(x * scale + dx, y * scale + dy,
                                    row[static_cast<std::size_t>(x)]);
                }
            }
        }
    }
    return scaled;
}

std::vector<TestPicture> makeCompactPictures() {
    std::vector<TestPicture> pictures = makeTestPictures();
    pictures.push_back(flat());
    pictures.push_back(shortColors());
    pictures.push_back(logoWithHoles());
    pictures.push_back(barsOnTableColor());
    pictures.push_back(bands());
    pictures.push_back(patchwork());
    pictures.push_back(textOnWhite());
    pictures.push_back(rightAlignedText());
    pictures.push_back(backgroundBelow());
    pictures.push_back(squareAtTheLeft());
    pictures.push_back(radialBadge());
    return pictures;
}

std::vector<TestPicture> makeTestPictures() {
    std::vector<TestPicture> pictures;
    pictures.push_back(wideStrip());
    pictures.push_back(tallStrip());
    pictures.push_back(photograph());
    pictures.push_back(paletteOf(256, 103, 96, 96, true));
    pictures.push_back(longRuns());
    pictures.push_back(logo());
    pictures.push_back(paletteOf(2, 109, 80, 60, true));
    pictures.push_back(paletteOf(16, 110, 80, 60, false));
    pictures.push_back(runsToLastColumn());
    pictures.push_back(oneRow());
    pictures.push_back(oneColumn());
    pictures.push_back(allBackground());
    pictures.push_back(singlePixel());
    pictures.push_back(singleBackgroundPixel());
    pictures.push_back(widerThanAThousand());
    pictures.push_back(leftMargin());
    return pictures;
}

std::vector<TestPicture> makeFramePictures() {
    std::vector<TestPicture> pictures;
    for (const auto& [width, height] :
         {std::pair{1000, 3}, std::pair{3, 1000}, std::pair{300, 200}, std::pair{24, 25},
          std::pair{7, 1}, std::pair{1, 7}, std::pair{1, 1}}) {
        pictures.push_back({"frame-" + std::to_string(width) + "x" + std::to_string(height),
                            MemoryPicture(width, height), 0xFFFFFF});
    }
    return pictures;
}

} // namespace fidelity
