/*
 * Gives out a run-length coded bitmap top row first, though its rows are stored bottom-up.
 * Construction checks the codes and turns the palette into colour values, so later reads only
 * mirror the row number, decode that row to palette indices and look them up.
 */
#include "pictures/StreamedRleBitmap.h"

#include "pictures/BitmapRows.h"
#include "pictures/ColorValueOf.h"
#include "pictures/PictureError.h"

#include <string>
#include <utility>

namespace pictures {

namespace {

RleRows checkedRows(const PictureInput& input, const BitmapLayout& layout) {
    // The check walks the file from its start: a window of its own keeps that walk's pages from
    // staying resident.
    InputWindow window(input, false);
    BitmapProblem problem = BitmapProblem::None;
    RleRows rows(input.bytes(), layout, problem, &window);
    if (problem != BitmapProblem::None) {
        throw PictureError(std::string("Bitmap image is not valid (") + describe(problem) + ")");
    }
    return rows;
}

} // namespace

// m_input is declared before m_rows and m_window, so it is already set when they are built from
// *m_input.
StreamedRleBitmap::StreamedRleBitmap(std::shared_ptr<const PictureInput> input,
                                     const BitmapLayout& layout)
    : StreamedPicture(layout.width, layout.height, false)
    , m_input(std::move(input))
    , m_rows(checkedRows(*m_input, layout))
    , m_window(*m_input, true)
    , m_indices(static_cast<std::size_t>(layout.width)) {
    const std::vector<QRgb> palette = paddedPaletteOf(layout);
    // Bounded by both sizes; a slot the palette does not reach stays 0.
    for (std::size_t i = 0; i < palette.size() && i < m_colors.size(); ++i) {
        m_colors[i] = colorValueOf(palette[i]);
    }
}

quadrino::ColorValue StreamedRleBitmap::colorAt(int x, int y) const {
    // A local buffer leaves m_indices and the window alone, so this can come between two
    // readNextRow calls.
    std::vector<unsigned char> indices(m_indices.size());
    m_rows.decode(height() - 1 - y, indices.data());
    return m_colors[indices[static_cast<std::size_t>(x)]];
}

void StreamedRleBitmap::readNextRow(int y, quadrino::ColorValue* out) const {
    // With height 10, row 0 is stored row 9 and row 9 is stored row 0.
    const int stored = height() - 1 - y;
    const std::size_t begin = m_rows.codesBegin(stored);
    const std::size_t end = m_rows.codesEnd(stored);
    // An empty range has nothing to announce to the window, but the row is still decoded.
    if (begin < end) {
        m_window.reading(begin, end);
    }
    m_rows.decode(stored, m_indices.data());
    for (std::size_t x = 0; x < m_indices.size(); ++x) {
        out[x] = m_colors[m_indices[x]];
    }
}

} // namespace pictures
