// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/netpbm/NetpbmReader.h"

#include <algorithm>
#include <span>

namespace pictures {

namespace {

// Serves any row of a raw raster from a buffer of consecutive rows, refilled from the file when
// the wanted row lies outside it. Each row is then decoded by its own short-lived scanner.
constexpr std::size_t stretchBytes = std::size_t{256} << 10;

} // namespace

// The decoder keeps a reference to its layout, so it gets the member copy, not the argument. A row
// larger than a stretch is still read, alone; rows of 3000 bytes come 87 at a time.
NetpbmReader::NetpbmReader(const PictureInput& file, const NetpbmHeader& header)
    : RowReader(static_cast<int>(header.layout.width), static_cast<int>(header.layout.height),
                pictures::hasAlpha(header.layout.channels))
    , m_file(file)
    , m_header(header)
    , m_rowBytes(static_cast<std::size_t>(smallestRaster(header.layout) /
                                          static_cast<std::uint64_t>(header.layout.height)))
    , m_rowsPerStretch(std::max<std::size_t>(1, stretchBytes / m_rowBytes))
    , m_decoder(m_header.layout) {}

void NetpbmReader::readRow(int y, QRgb* out) const {
    const auto row = static_cast<std::size_t>(y);
    if (row < m_first || row >= m_first + m_buffered) {
        m_first = row;
        // The last stretch stops at the picture's final row.
        m_buffered = std::min(m_rowsPerStretch, static_cast<std::size_t>(height()) - row);
        m_rows.resize(m_buffered * m_rowBytes);
        m_file.copy(m_header.raster + row * m_rowBytes, m_rows.size(), m_rows.data());
    }
    const std::span<const unsigned char> bytes(m_rows);
    NetpbmScanner scanner(bytes.subspan((row - m_first) * m_rowBytes, m_rowBytes), m_header.kind);
    NetpbmSamples samples(scanner, m_header.layout);
    m_decoder.decode(samples, out);
}

} // namespace pictures
