// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/PictureInput.h"
#include "pictures/RowReader.h"
#include "pictures/netpbm/NetpbmHeader.h"
#include "pictures/netpbm/NetpbmPixels.h"

#include <cstddef>
#include <vector>

namespace pictures {

// The RowReader of raw Netpbm rasters (P4, P5, P6 and P7: PBM, PGM, PPM and PAM), whose rows each
// take the same number of bytes: the rows are copied out of the file a stretch at a time, so
// neither the file nor the picture need be held. Pixels carry alpha for the tuple types with
// _ALPHA (and PAM of depth 2 or 4).
class NetpbmReader final : public RowReader {
public:
    // header is what readNetpbmHeader gave for file's bytes, of a raw raster; file must outlive
    // the reader.
    NetpbmReader(const PictureInput& file, const NetpbmHeader& header);

    // Throws the Invalid pictures::PictureError "... (sample above maxval)" for such a sample.
    void readRow(int y, QRgb* out) const override;

private:
    const PictureInput& m_file;
    NetpbmHeader m_header;
    std::size_t m_rowBytes;
    std::size_t m_rowsPerStretch;
    mutable NetpbmRowDecoder m_decoder;
    mutable std::vector<unsigned char> m_rows; // rows [m_first, m_first + m_buffered)
    mutable std::size_t m_first = 0;
    mutable std::size_t m_buffered = 0;
};

} // namespace pictures
