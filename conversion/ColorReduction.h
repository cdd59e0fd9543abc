// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorDifference.h"
#include "conversion/ColorValue.h"
#include "conversion/GrowableStorage.h"
#include "conversion/NeighbourDifferences.h"

#include <functional>
#include <vector>

namespace quadrino {

// How far a reduced picture strays from its original, in CIEDE2000 over the painted pixels (those
// that are not the background): the mean, and the difference that 99 in 100 of them stay within.
struct ReductionError {
    double mean = 0.0;
    double percentile99 = 0.0;
};

// A picture's pixels ready to be reduced at one tolerance after another: read once, each with its
// CIELAB colour. Not safe to share between threads, as the colours are worked out on first use.
//
// Reducing lets neighbouring pixels share one rectangle of one colour when each differs from the
// rectangle's first pixel by at most the tolerance, measured in DIN99o, whose distances follow
// CIEDE2000 closely at a fraction of the cost. The rectangle takes the colour of more than half
// its pixels where there is one, else the mean of its pixels in CIELAB. The compact table pays for
// rectangles, not for colours, so fewer and larger rectangles are what makes it smaller. Pixels of
// the background (transparent holes among them) keep their value and join no rectangle, and no
// rectangle takes the background's colour, so what shows the page stays exactly what showed it
// before. At tolerance 0 every pixel keeps its colour.
class ColorReduction {
public:
    // Takes the pixels of a picture, row by row.
    ColorReduction(int width, int height, std::vector<ColorValue> pixels, ColorValue background);

    int width() const { return m_width; }
    int height() const { return m_height; }
    ColorValue background() const { return m_background; }
    // The original pixels, row by row.
    const ColorValue* originalPixels() const { return m_pixels.data(); }

    // Told, now and then while reducing, how many of the first rows of out are final; false stops
    // the reduction there, the rest of out left unfinished.
    using RowsFinished = std::function<bool(int rows)>;

    // The pixels with rectangles merged at this tolerance, row by row, into out (room for every
    // pixel). Whether it ran to the end: rowsFinished, if given, may stop it early.
    bool reduce(double tolerance, ColorValue* out, const RowsFinished& rowsFinished = {}) const;

    // How the colours of neighbouring painted pixels differ, over every other row of the picture.
    NeighbourDifferences neighbourDifferences() const;

    // How far the reduced pixels (every pixel, row by row) stray from the original.
    ReductionError errorOf(const ColorValue* reduced) const;

    // Room for one of reducedPictures reduced pictures, with room for every pixel, in the block
    // that holds the pixels' colours: the block is filled whole, in huge pages where the system
    // offers them, and these pictures share them. Valid while this reduction lives, as the block
    // is sized once for all it ever holds.
    static constexpr int reducedPictures = 2;
    ColorValue* reducedPicture(int index);

    // Gives up the original pixels' storage, for a reduced picture to take over once nothing more
    // is reduced or measured.
    std::vector<ColorValue> releaseOriginal() { return std::move(m_pixels); }

private:
    // The CIELAB and DIN99o colours of every pixel, worked out when first needed: a budget the
    // exact table meets needs none of them.
    void prepareColors() const;
    // Gives the colour block its size, the first time.
    void sizeColorBlock() const;
    // The colour more than half of the rectangle of pixels from topLeft (an index into the
    // pixels) have, if one has; else false, and the mean of their CIELAB colours in mean.
    bool majorityOf(std::size_t topLeft, int width, int height, ColorValue& majority,
                    LabColor& mean) const;
    // Each pixel's CIELAB and DIN99o colours, once prepareColors() has run.
    const LabColor* lab() const;
    const UniformColor* uniform() const;

    int m_width;
    int m_height;
    ColorValue m_background;
    std::vector<ColorValue> m_pixels;
    // Per pixel, its CIELAB colour, then its DIN99o colour, then room for its error; then the
    // reduced pictures lent out, and the error's cache of colour pairs. All filled whole, so the
    // block is mapped with huge pages from a small size on, where small pages would cost a fault
    // each.
    mutable detail::GrowableStorage m_colors{std::size_t{256} << 10};
    // How far the reduced pictures lie past their place in the block, set once it is sized.
    mutable std::size_t m_reducedShift = 0;
    mutable bool m_colorsReady = false;
};

} // namespace quadrino
