// SPDX-License-Identifier: GPL-2.0-or-later

#include "conversion/ColorReduction.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace quadrino {

namespace {

// Sums CIELAB colours in double, so that a rectangle of thousands of pixels keeps its mean exact.
struct LabSum {
    double l = 0.0;
    double a = 0.0;
    double b = 0.0;

    void add(const LabColor& lab) {
        l += lab.l;
        a += lab.a;
        b += lab.b;
    }
    LabColor mean(double count) const {
        return {static_cast<float>(l / count), static_cast<float>(a / count),
                static_cast<float>(b / count)};
    }
};

// The colours next to one value: one step of blue up, or down where blue is full.
ColorValue nudged(ColorValue color) {
    return (color & 0xFF0000u) == 0xFF0000u ? color - 0x010000u : color + 0x010000u;
}

// Marks with 1 each pixel of row y that may seed a rectangle, one painted and not yet covered,
// and with 0 the rest, in one pass without a branch that compiles to vector compares.
void markSeeds(const ColorValue* row, const int* coveredUntil, int y, int width,
               ColorValue background, std::uint8_t* seeds) {
    for (int x = 0; x < width; ++x) {
        seeds[x] = static_cast<std::uint8_t>((row[x] != background) & (coveredUntil[x] <= y));
    }
}

// The first seed from x on, eight marks at a time: the row's marks are followed by a one, which
// ends the scan, and room for the eight read from there.
int nextSeed(const std::uint8_t* seeds, int x) {
    while (true) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, seeds + x, sizeof eight);
        if (eight != 0) {
            // Little-endian: the first mark is the lowest byte.
            return x + std::countr_zero(eight) / 8;
        }
        x += 8;
    }
}

// Grows rectangles from a seed pixel. A pixel joins when it is painted, not yet covered, and
// within the tolerance of the seed in DIN99o; comparing with the seed, not with a running mean,
// keeps every two pixels of a rectangle within twice the tolerance of each other.
class RectangleGrower {
public:
    RectangleGrower(const std::vector<ColorValue>& pixels, int width, int height,
                    const UniformColor* uniform, ColorValue background, double tolerance)
        : m_pixels(pixels)
        , m_width(width)
        , m_height(height)
        , m_uniform(uniform)
        , m_background(background)
        , m_squaredTolerance(static_cast<float>((tolerance * uniformPerCiede2000) *
                                                (tolerance * uniformPerCiede2000))) {}

    // Whether some pixel that joined since the seed has another colour than the seed's: when
    // none has, the rectangle is of the seed's colour and nothing needs counting.
    bool mixed() const { return m_mixed; }

    struct Size {
        int width;
        int height;
    };

    // The rectangle from the seed at (x, y), which no rectangle covers yet: of the widest
    // rectangle for each height, the one that covers the most pixels. coveredUntil holds, per
    // column, the first row below the rectangles placed so far. Kept out of the scan's loop, which
    // calls it at a fraction of the pixels, so that the loop keeps its few values in registers.
    [[gnu::noinline]] Size grow(int x, int y, const int* coveredUntil) {
        // The state of the growth in locals, which stay in registers where members, which the
        // stores to the pixels might alias, would go back to memory at every pixel.
        const ColorValue* const pixels = m_pixels.data();
        const UniformColor* const uniform = m_uniform;
        const ColorValue background = m_background;
        const float squaredTolerance = m_squaredTolerance;
        const auto width = static_cast<std::size_t>(m_width);
        const std::size_t seedIndex =
            static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
        const UniformColor seed = uniform[seedIndex];
        const ColorValue seedColor = pixels[seedIndex];
        ColorValue lastColor = seedColor;
        bool lastJoins = true;
        bool mixed = false;
        const auto joins = [&](std::size_t index) {
            const ColorValue color = pixels[index];
            if (color == background) {
                return false;
            }
            // Runs of one colour are common even in gradients; one comparison serves the run.
            if (color != lastColor) {
                lastColor = color;
                lastJoins = squaredDistance(seed, uniform[index]) <= squaredTolerance;
                mixed = mixed || (lastJoins && color != seedColor);
            }
            return lastJoins;
        };
        int runWidth = 1;
        while (x + runWidth < m_width && coveredUntil[x + runWidth] <= y &&
               joins(seedIndex + static_cast<std::size_t>(runWidth))) {
            ++runWidth;
        }
        // No earlier rectangle reaches below row y in these columns, as none covers them in row y.
        Size best{runWidth, 1};
        int narrowed = runWidth;
        for (int below = y + 1; below < m_height; ++below) {
            if (narrowed * (m_height - y) <= best.width * best.height) {
                break;
            }
            const std::size_t start =
                static_cast<std::size_t>(below) * width + static_cast<std::size_t>(x);
            int reach = 0;
            while (reach < narrowed && joins(start + static_cast<std::size_t>(reach))) {
                ++reach;
            }
            if (reach == 0) {
                break;
            }
            narrowed = reach;
            const int height = below - y + 1;
            if (narrowed * height > best.width * best.height) {
                best = {narrowed, height};
            }
        }
        m_mixed = mixed;
        return best;
    }

private:
    const std::vector<ColorValue>& m_pixels;
    int m_width;
    int m_height;
    const UniformColor* m_uniform;
    ColorValue m_background;
    float m_squaredTolerance;
    bool m_mixed = false;
};

} // namespace

ColorReduction::ColorReduction(int width, int height, std::vector<ColorValue> pixels,
                               ColorValue background)
    : m_width(width)
    , m_height(height)
    , m_background(background)
    , m_pixels(std::move(pixels)) {}

namespace {

// A colour pair whose difference the error needs, queued the first time the pair cache misses it,
// with the first pixel that has it, whose CIELAB colour the batch reads.
struct QueuedPair {
    ColorValue original;
    ColorValue reduced;
    std::uint32_t pixel;
};

// The pair cache of the error: about two slots for every pixel, so that the few thousand pairs a
// reduced picture has rarely push each other out, within bounds that keep it cheap to clear.
int pairSlotBits(std::size_t pixels) {
    int bits = 12;
    while (bits < 16 && (std::size_t{1} << bits) < 2 * pixels) {
        ++bits;
    }
    return bits;
}

// The bytes by which the reduced pictures are moved along in the colour block, at most a page.
constexpr std::size_t page = 4096;

// Where each part of the colour block begins, for a picture of so many pixels: per pixel its
// CIELAB colour, its DIN99o colour and room for its error; the reduced pictures lent to the
// caller, shift bytes further on and each starting at the same place in a page; then the error's
// pair cache, its queue of pairs and their differences. The block is sized for all of it at once,
// so it never moves while a caller holds a reduced picture in it, and its pages are touched only
// as each part is used.
struct ColorBlock {
    ColorBlock(std::size_t pixels, std::size_t shift)
        : uniformsAt(pixels * sizeof(LabColor))
        , valuesAt(uniformsAt + pixels * sizeof(UniformColor))
        , reducedAt(valuesAt + pixels * sizeof(float) + shift)
        , reducedStride((pixels * sizeof(ColorValue) + page - 1) / page * page)
        , slotBits(pairSlotBits(pixels))
        , slotsAt(reducedAt + ColorReduction::reducedPictures * reducedStride)
        , queueRoom(std::min(pixels, stretch) + 1)
        , queueAt(slotsAt + (std::size_t{1} << slotBits) * sizeof(std::uint32_t))
        , differencesAt((queueAt + queueRoom * sizeof(QueuedPair) + 7) / 8 * 8)
        , end(differencesAt + queueRoom * sizeof(double)) {}

    // The error takes the pixels a stretch at a time, each with its own queue, so that the queue
    // and its differences take room for a stretch, not for every pixel of a large picture.
    static constexpr std::size_t stretch = std::size_t{1} << 16;

    std::size_t uniformsAt;
    std::size_t valuesAt;
    std::size_t reducedAt;
    std::size_t reducedStride;
    int slotBits;
    std::size_t slotsAt;
    std::size_t queueRoom;
    std::size_t queueAt;
    std::size_t differencesAt;
    std::size_t end;
};

} // namespace

const LabColor* ColorReduction::lab() const {
    return reinterpret_cast<const LabColor*>(m_colors.data());
}

const UniformColor* ColorReduction::uniform() const {
    return reinterpret_cast<const UniformColor*>(
        m_colors.data() + ColorBlock(m_pixels.size(), m_reducedShift).uniformsAt);
}

void ColorReduction::sizeColorBlock() const {
    // Only ever grown from nothing, once: resizing would be free to move it.
    const ColorBlock unshifted(m_pixels.size(), 0);
    if (m_colors.capacity() >= unshifted.end + page) {
        return;
    }
    m_colors.resize(unshifted.end + page);
    // A reduced picture is copied from the original pixels and back. glibc copies large blocks
    // with rep movsb, which runs ten to twenty times slower where the target lies just past the
    // source within a page, as the stores seem to the processor to overlap the loads to come
    // (64 KiB in 22 µs against 1.3 on this machine). Half a page apart, neither copy is.
    const auto at = reinterpret_cast<std::uintptr_t>(m_colors.data() + unshifted.reducedAt);
    const auto pixels = reinterpret_cast<std::uintptr_t>(m_pixels.data());
    m_reducedShift = (page / 2 + page - (at - pixels) % page) % page;
}

ColorValue* ColorReduction::reducedPicture(int index) {
    sizeColorBlock();
    const ColorBlock layout(m_pixels.size(), m_reducedShift);
    return reinterpret_cast<ColorValue*>(m_colors.data() + layout.reducedAt +
                                         static_cast<std::size_t>(index) * layout.reducedStride);
}

namespace {

// Fills in the CIELAB and DIN99o colours of every pixel, a stretch of pixels at a time. In one pass
// over a stretch, a pixel whose colours are known, its left neighbour's or those of the pixel the
// cache names, takes them at once; a new colour joins the queue, and a pixel of a colour queued in
// its stretch waits for it. The queue is then converted in one batch, whose loops run in SIMD
// lanes, and the waiting pixels take theirs.
//
// Nearly all the colours of a photograph are new, and there looking them up costs about a sixth as
// much as converting them. A stretch of nearly all new colours is converted whole, each pixel into
// its own place and the few repeats again, and so is the stretch after it, without a look-up, as
// it is most likely alike: the cache then lacks that stretch's colours, and the next stretch is
// looked up again, so a picture that changes there converts one stretch in vain at most.
//
// Pixels are counted in 32 bits, as the lossy table takes at most 4096 x 4096 of them.
class ColorFill {
public:
    ColorFill(const std::vector<ColorValue>& pixels, LabColor* labs, UniformColor* uniforms)
        : m_pixels(pixels)
        , m_labs(labs)
        , m_uniforms(uniforms) {
        // Each slot starts out with a colour that belongs in another slot, so that no pixel, not
        // even a transparent hole's, finds it there: below 2^12 a colour is its own slot.
        static_assert(cacheSize <= std::size_t{1} << 12);
        for (std::size_t i = 0; i < cacheSize; ++i) {
            m_cache[i] = {static_cast<ColorValue>(i ^ 1u), 0};
        }
    }

    void run() {
        bool afterNew = false;
        for (std::size_t begin = 0; begin < m_pixels.size(); begin += stretch) {
            const std::size_t end = std::min(m_pixels.size(), begin + stretch);
            const bool lookedUp = !afterNew;
            afterNew = lookedUp && lookUp(begin, end);
            if (!lookedUp || afterNew) {
                labAndUniformOf(m_pixels.data() + begin, end - begin, m_labs + begin,
                                m_uniforms + begin);
                continue;
            }
            labAndUniformOf(m_queue.data(), m_queueSize, m_queuedLabs.data(),
                            m_queuedUniforms.data());
            for (std::size_t w = 0; w < m_waitingCount; ++w) {
                const Waiting& waiting = m_waiting[w];
                const LabColor lab = m_queuedLabs[waiting.entry];
                const UniformColor uniform = m_queuedUniforms[waiting.entry];
                for (std::size_t i = waiting.first; i < waiting.first + waiting.count; ++i) {
                    new (m_labs + i) LabColor(lab);
                    new (m_uniforms + i) UniformColor(uniform);
                }
            }
        }
    }

private:
    static constexpr std::size_t stretch = 1024;
    // A gradient repeats its colours, though rarely next to each other: a small cache indexed by
    // the colour's bits keeps, for most of them, the pixel whose colours were worked out.
    static constexpr std::size_t cacheSize = 4096;

    struct Cached {
        ColorValue color;
        std::uint32_t pixel;
    };
    // A run of pixels that wait for one queue entry.
    struct Waiting {
        std::uint32_t first;
        std::uint32_t count;
        std::uint32_t entry;
    };

    static std::size_t slotOf(ColorValue color) {
        return (color ^ (color >> 12) ^ (color >> 20)) % cacheSize;
    }

    // Fills in the pixels of known colours and queues the rest; whether nearly all of them were
    // new.
    bool lookUp(std::size_t begin, std::size_t end) {
        m_queueSize = 0;
        m_waitingCount = 0;
        // The colours of the run of one colour that the pixel before ends: known, or waiting for
        // a queue entry. The first pixel of a stretch looks its colour up whatever its neighbour.
        LabColor runLab{};
        UniformColor runUniform{};
        bool runWaits = false;
        for (std::size_t i = begin; i < end; ++i) {
            const ColorValue color = m_pixels[i];
            if (i == begin || m_pixels[i - 1] != color) {
                Cached& slot = m_cache[slotOf(color)];
                runWaits = slot.color != color || slot.pixel >= begin;
                if (slot.color != color) {
                    slot = {color, static_cast<std::uint32_t>(i)};
                    m_entryOf[i - begin] = static_cast<std::uint32_t>(m_queueSize);
                    m_queue[m_queueSize++] = color;
                }
                if (runWaits) {
                    m_waiting[m_waitingCount++] = {static_cast<std::uint32_t>(i), 0,
                                                   m_entryOf[slot.pixel - begin]};
                } else {
                    runLab = m_labs[slot.pixel];
                    runUniform = m_uniforms[slot.pixel];
                }
            }
            if (runWaits) {
                ++m_waiting[m_waitingCount - 1].count;
            } else {
                new (m_labs + i) LabColor(runLab);
                new (m_uniforms + i) UniformColor(runUniform);
            }
        }
        return m_queueSize + (end - begin) / 16 >= end - begin;
    }

    const std::vector<ColorValue>& m_pixels;
    LabColor* m_labs;
    UniformColor* m_uniforms;
    std::vector<Cached> m_cache = std::vector<Cached>(cacheSize);
    std::vector<ColorValue> m_queue = std::vector<ColorValue>(stretch);
    std::size_t m_queueSize = 0;
    // The queue entry of each pixel that queued its colour, by its place in its stretch.
    std::vector<std::uint32_t> m_entryOf = std::vector<std::uint32_t>(stretch);
    std::vector<Waiting> m_waiting = std::vector<Waiting>(stretch);
    std::size_t m_waitingCount = 0;
    std::vector<LabColor> m_queuedLabs = std::vector<LabColor>(stretch);
    std::vector<UniformColor> m_queuedUniforms = std::vector<UniformColor>(stretch);
};

} // namespace

void ColorReduction::prepareColors() const {
    if (m_colorsReady) {
        return;
    }
    sizeColorBlock();
    const ColorBlock block(m_pixels.size(), m_reducedShift);
    auto* labs = reinterpret_cast<LabColor*>(m_colors.data());
    auto* uniforms = reinterpret_cast<UniformColor*>(m_colors.data() + block.uniformsAt);
    ColorFill(m_pixels, labs, uniforms).run();
    m_colorsReady = true;
}

bool ColorReduction::majorityOf(std::size_t topLeft, int width, int height, ColorValue& majority,
                                LabColor& mean) const {
    const auto stride = static_cast<std::size_t>(m_width);
    const auto span = static_cast<std::size_t>(width);
    const std::size_t end = topLeft + static_cast<std::size_t>(height) * stride;
    // The colour that more than half the pixels have, found by the majority vote of Boyer and
    // Moore and then counted: a rectangle over a flat area and a few anti-aliased pixels keeps
    // the area's own colour, so the area stays one colour however many rectangles it takes, and
    // its cells can still merge. Most rectangles of gradients and grain have no such colour and
    // take their mean, so the CIELAB colours are summed in the same pass: the sums' additions
    // wait on each other, and the vote's compares run beside them for next to nothing.
    const LabColor* const labs = lab();
    LabSum sum;
    ColorValue candidate = m_pixels[topLeft];
    std::size_t votes = 0;
    for (std::size_t row = topLeft; row < end; row += stride) {
        for (std::size_t i = row; i < row + span; ++i) {
            if (votes == 0) {
                candidate = m_pixels[i];
            }
            votes += m_pixels[i] == candidate ? 1 : std::size_t{0} - 1;
            sum.add(labs[i]);
        }
    }
    const std::size_t area = span * static_cast<std::size_t>(height);
    // A majority keeps some of its votes to the end.
    if (votes != 0) {
        std::size_t count = 0;
        for (std::size_t row = topLeft; row < end; row += stride) {
            count += static_cast<std::size_t>(
                std::count(m_pixels.begin() + static_cast<std::ptrdiff_t>(row),
                           m_pixels.begin() + static_cast<std::ptrdiff_t>(row + span), candidate));
        }
        if (2 * count > area) {
            majority = candidate;
            return true;
        }
    }
    mean = sum.mean(static_cast<double>(area));
    return false;
}

NeighbourDifferences ColorReduction::neighbourDifferences() const {
    prepareColors();
    return NeighbourDifferences(m_width, m_height, m_pixels.data(), uniform(), m_background);
}

bool ColorReduction::reduce(double tolerance, ColorValue* out,
                            const RowsFinished& rowsFinished) const {
    std::copy(m_pixels.begin(), m_pixels.end(), out);
    if (tolerance <= 0.0) {
        return true;
    }
    prepareColors();
    const auto width = static_cast<std::size_t>(m_width);
    // The first row below the rectangles placed so far, column by column: rectangles are placed
    // in scan order, so a pixel is covered exactly when its column's mark lies below it.
    std::vector<int> coveredUntilStore(width, 0);
    int* const coveredUntil = coveredUntilStore.data();
    // The pixels of the row being scanned that may seed a rectangle, marked as the row begins:
    // the scan then goes from seed to seed, over covered pixels and the background without a
    // branch per rectangle it passes, which would be as hard to foretell as the picture. Within
    // the row only the rectangles it places cover more of it, and the scan steps over each.
    std::vector<std::uint8_t> seedsStore(width + 8, 0);
    seedsStore[width] = 1;
    std::uint8_t* const seeds = seedsStore.data();
    const ColorValue* const pixels = m_pixels.data();
    RectangleGrower grower(m_pixels, m_width, m_height, uniform(), m_background, tolerance);
    // Rectangles that take their mean, painted a batch at a time: the means' sRGB values are
    // worked out together, in vector lanes, at a fraction of the cost of one by one. Nothing
    // reads out before the end, so they can wait.
    constexpr std::size_t batch = 256;
    struct MeanRectangle {
        std::size_t topLeft;
        int width;
        int height;
    };
    MeanRectangle waiting[batch];
    LabColor means[batch];
    ColorValue colors[batch];
    std::size_t waitingCount = 0;
    const auto paint = [&](std::size_t topLeft, int rectangleWidth, int rectangleHeight,
                           ColorValue color) {
        for (int line = 0; line < rectangleHeight; ++line) {
            std::fill_n(out + topLeft + static_cast<std::size_t>(line) * width, rectangleWidth,
                        color);
        }
    };
    const auto paintWaiting = [&] {
        colorsOfLabs(means, waitingCount, colors);
        for (std::size_t i = 0; i < waitingCount; ++i) {
            // A painted rectangle of the background's colour would show the page instead.
            const ColorValue color = colors[i] == m_background ? nudged(colors[i]) : colors[i];
            paint(waiting[i].topLeft, waiting[i].width, waiting[i].height, color);
        }
        waitingCount = 0;
    };
    // Every rectangle that covers a row is placed by the end of the row's scan, so the rows
    // scanned are final once the waiting means are painted: a few dozen times a picture, which
    // costs those batches little of their lanes.
    const int rowsBetweenReports = std::max(8, m_height / 32);
    for (int y = 0; y < m_height; ++y) {
        if (rowsFinished && y > 0 && y % rowsBetweenReports == 0) {
            paintWaiting();
            if (!rowsFinished(y)) {
                return false;
            }
        }
        const std::size_t rowStart = static_cast<std::size_t>(y) * width;
        const ColorValue* const row = pixels + rowStart;
        markSeeds(row, coveredUntil, y, m_width, m_background, seeds);
        for (int x = nextSeed(seeds, 0); x < m_width; x = nextSeed(seeds, x)) {
            const RectangleGrower::Size size = grower.grow(x, y, coveredUntil);
            // A rectangle of the seed's colour alone is already in out, copied from the pixels.
            if (grower.mixed()) {
                const std::size_t topLeft = rowStart + static_cast<std::size_t>(x);
                ColorValue majority = 0;
                if (majorityOf(topLeft, size.width, size.height, majority, means[waitingCount])) {
                    paint(topLeft, size.width, size.height, majority);
                } else {
                    waiting[waitingCount++] = {topLeft, size.width, size.height};
                    if (waitingCount == batch) {
                        paintWaiting();
                    }
                }
            }
            std::fill_n(coveredUntil + x, size.width, y + size.height);
            x += size.width;
        }
    }
    paintWaiting();
    return true;
}

namespace {

// The slot of a colour pair in a pair cache of 2^slotBits slots.
std::size_t pairSlot(ColorValue original, ColorValue reduced, int slotBits) {
    const std::uint64_t key = std::uint64_t{original} << 32 | reduced;
    return static_cast<std::size_t>((key ^ (key >> 29) ^ (key >> 41)) * 0x9E3779B97F4A7C15u >>
                                    (64 - slotBits));
}

// The differences of the queued pairs, a batch at a time: each batch's CIELAB colours gathered
// for colorDifferences, which works many pairs out together at a fraction of the cost of each
// alone. The colours painted are a few hundred to a few thousand rectangle colours, each met again
// row after row, so their CIELAB colours are kept too; those a batch meets first are converted
// together, in vector lanes, where one at a time they cost more than the differences.
void differencesOf(const QueuedPair* queue, std::size_t count, const LabColor* labs,
                   double* differences) {
    // The cache is only read while a batch is looked over, and new colours go into it once they
    // are converted, so that no look-up waits on the store of the one before (neighbouring pixels
    // mostly share a rectangle, and so a slot). A colour new to the batch is converted once for
    // each run of pairs it paints; the pairs of a run take it from the first.
    struct Painted {
        ColorValue color = noBackground;
        LabColor lab{};
    };
    constexpr std::size_t paintedSlots = 4096;
    std::vector<Painted> paintedLabs(paintedSlots);
    constexpr std::size_t batch = 256;
    LabColor originals[batch];
    LabColor reduced[batch];
    // The batch's new colours and their slots; then per pair, the CIELAB colour the cache held
    // for its colour, where it was that, else the place of its colour among the new ones.
    ColorValue freshColors[batch];
    std::uint32_t freshSlots[batch];
    LabColor freshLabs[batch];
    LabColor cached[batch];
    std::uint32_t freshAt[batch];
    std::uint8_t known[batch];
    for (std::size_t start = 0; start < count; start += batch) {
        const std::size_t size = std::min(batch, count - start);
        std::uint32_t freshCount = 0;
        ColorValue last = noBackground;
        for (std::size_t i = 0; i < size; ++i) {
            const QueuedPair& pair = queue[start + i];
            originals[i] = labs[pair.pixel];
            const ColorValue to = pair.reduced;
            const auto slot =
                static_cast<std::uint32_t>((to ^ (to >> 10) ^ (to >> 20)) % paintedSlots);
            const Painted& entry = paintedLabs[slot];
            const bool inCache = entry.color == to;
            const bool newRun = !inCache && to != last;
            freshColors[freshCount] = to;
            freshSlots[freshCount] = slot;
            freshCount += newRun ? 1u : 0u;
            freshAt[i] = freshCount - 1u;
            cached[i] = entry.lab;
            known[i] = inCache ? 1 : 0;
            last = to;
        }
        labsOf(freshColors, freshCount, freshLabs);
        for (std::uint32_t k = 0; k < freshCount; ++k) {
            paintedLabs[freshSlots[k]] = {freshColors[k], freshLabs[k]};
        }
        for (std::size_t i = 0; i < size; ++i) {
            reduced[i] = known[i] != 0 ? cached[i] : freshLabs[freshAt[i]];
        }
        colorDifferences(originals, reduced, differences + start, size);
    }
}

// Differences, each 0 or more, counted by their top bits, which order them as their values do, so
// that the value at a rank need be put in order only among those of its bucket: on the values of
// a picture under grain, nearly all of them apart, a quarter of std::nth_element over them all.
class RankBuckets {
public:
    void add(float value) { ++m_counts[bucketOf(value)]; }

    // The value that would be at index rank were the values counted sorted.
    float valueAt(std::size_t rank, const float* values, std::size_t count) const {
        std::uint32_t bucket = 0;
        std::size_t below = 0;
        while (below + m_counts[bucket] <= rank) {
            below += m_counts[bucket];
            ++bucket;
        }
        // A bucket holds a few in a hundred of the values, so the branch is mostly foreseen.
        std::vector<float> inBucket;
        inBucket.reserve(m_counts[bucket]);
        for (std::size_t i = 0; i < count; ++i) {
            if (bucketOf(values[i]) == bucket) {
                inBucket.push_back(values[i]);
            }
        }
        const auto at = inBucket.begin() + static_cast<std::ptrdiff_t>(rank - below);
        std::nth_element(inBucket.begin(), at, inBucket.end());
        return *at;
    }

private:
    static constexpr int bucketBits = 11;

    static std::uint32_t bucketOf(float value) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        // Without the sign bit, which -0 alone would have.
        return (bits & 0x7FFFFFFFu) >> (31 - bucketBits);
    }

    std::array<std::uint32_t, std::size_t{1} << bucketBits> m_counts{};
};

} // namespace

ReductionError ColorReduction::errorOf(const ColorValue* reduced) const {
    if (std::equal(m_pixels.begin(), m_pixels.end(), reduced)) {
        return {};
    }
    prepareColors();
    // In the colour block: room for the difference of each changed painted pixel, where it
    // first keeps the number of its pair in the queue; the pair cache, each slot the number of
    // the pair last queued there; the queue, whose first place holds a pair no changed pixel
    // has, for the empty slots; and the differences of the queued pairs. A rectangle paints many
    // pixels of a few colours with one, and the same pairs recur from row to row, so most pixels
    // find their pair queued already.
    const std::size_t count = m_pixels.size();
    const ColorBlock layout(count, m_reducedShift);
    constexpr std::size_t stretch = ColorBlock::stretch;
    const std::size_t slotCount = std::size_t{1} << layout.slotBits;
    const int slotBits = layout.slotBits;
    char* const block = m_colors.data();
    auto* const pairOfChanged = reinterpret_cast<std::uint32_t*>(block + layout.valuesAt);
    auto* const slots = reinterpret_cast<std::uint32_t*>(block + layout.slotsAt);
    auto* const queue = reinterpret_cast<QueuedPair*>(block + layout.queueAt);
    auto* const differences = reinterpret_cast<double*>(block + layout.differencesAt);
    // Each difference is kept as a float, in its pixel's place among the changed ones.
    auto* const values = reinterpret_cast<float*>(pairOfChanged);

    // Painted pixels that kept their colour differ by 0, which adds nothing to the sum and sorts
    // first, so they are only counted. The rest are summed in pixel order.
    std::size_t unchanged = 0;
    std::size_t changed = 0;
    double total = 0.0;
    RankBuckets buckets;
    constexpr std::uint32_t probedPairs = 4096;
    bool lookUp = true;
    for (std::size_t first = 0; first < count; first += stretch) {
        const std::size_t last = std::min(count, first + stretch);
        std::uninitialized_fill_n(slots, slotCount, std::uint32_t{0});
        new (queue) QueuedPair{0, 0, 0};
        const std::size_t changedBefore = changed;
        std::uint32_t queued = 0;
        std::size_t i = first;
        for (; i < last && lookUp; ++i) {
            const ColorValue original = m_pixels[i];
            const ColorValue to = reduced[i];
            if (to == original || original == m_background) {
                unchanged += original != m_background ? 1 : 0;
                continue;
            }
            std::uint32_t& slot = slots[pairSlot(original, to, slotBits)];
            const QueuedPair& cached = queue[slot];
            if (!((cached.original == original) & (cached.reduced == to))) {
                new (queue + queued + 1) QueuedPair{original, to, static_cast<std::uint32_t>(i)};
                slot = ++queued;
            }
            new (pairOfChanged + changed++) std::uint32_t(slot);
            // Once the first few thousand changed pixels show that nearly every pair is new, as
            // under grain, the look-ups, whose two reads mostly miss the cache, cost more than
            // working the few repeats out again.
            lookUp = changed != probedPairs || queued * 16 <= probedPairs * 15;
        }
        for (; i < last; ++i) {
            const ColorValue original = m_pixels[i];
            const ColorValue to = reduced[i];
            if (to == original || original == m_background) {
                unchanged += original != m_background ? 1 : 0;
                continue;
            }
            new (queue + queued + 1) QueuedPair{original, to, static_cast<std::uint32_t>(i)};
            new (pairOfChanged + changed++) std::uint32_t(++queued);
        }
        differencesOf(queue + 1, queued, lab(), differences + 1);
        for (std::size_t i = changedBefore; i < changed; ++i) {
            const double difference = differences[pairOfChanged[i]];
            total += difference;
            const auto value = static_cast<float>(difference);
            buckets.add(value);
            new (values + i) float(value);
        }
    }
    if (changed == 0) {
        return {};
    }
    // The 99th percentile by the nearest-rank rule: the smallest value at least 99 in 100 of the
    // pixels stay within.
    const std::size_t painted = unchanged + changed;
    const auto rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(painted))) - 1;
    const float percentile99 =
        rank < unchanged ? 0.0f : buckets.valueAt(rank - unchanged, values, changed);
    return {total / static_cast<double>(painted), percentile99};
}

} // namespace quadrino
