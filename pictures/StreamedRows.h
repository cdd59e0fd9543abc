// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/PictureInput.h"
#include "pictures/RowReader.h"
#include "pictures/StreamedPicture.h"

#include <memory>
#include <vector>

namespace pictures {

// A picture streamed from its input through its format's RowReader. With holes, a fully
// transparent pixel reads as the hole value; without, every pixel reads as its plain colour, as a
// bitmap's do, whose alpha is not relied on.
class StreamedRows final : public StreamedPicture {
public:
    // reader reads from input, which is held here for as long as the reader is.
    StreamedRows(std::shared_ptr<const PictureInput> input, std::unique_ptr<RowReader> reader,
                 bool holes);

    quadrino::ColorValue colorAt(int x, int y) const override;

private:
    void readNextRow(int y, quadrino::ColorValue* out) const override;

    std::shared_ptr<const PictureInput> m_input;
    std::unique_ptr<RowReader> m_reader;
    mutable std::vector<QRgb> m_pixels;
};

} // namespace pictures
