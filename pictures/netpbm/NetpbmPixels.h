// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/netpbm/NetpbmHeader.h"
#include "pictures/netpbm/NetpbmScanner.h"

#include <cstdint>
#include <vector>

#include <QRgb>

namespace pictures {

// The samples of a raster in file order, plain or raw, each checked against maxval.
class NetpbmSamples {
public:
    // scanner stands where the samples start; for a raw raster the bytes must all be there.
    NetpbmSamples(NetpbmScanner& scanner, const NetpbmLayout& layout)
        : m_scanner(scanner)
        , m_layout(layout) {}

    std::uint32_t next();
    // The samples of one raw PBM row, white 1 and black 0 like a maxval of 1.
    void bitRow(std::uint32_t* out, std::int64_t width);

private:
    NetpbmScanner& m_scanner;
    const NetpbmLayout& m_layout;
};

// One row of pixels, its samples scaled from the file's maxval to 0-255. Only an alpha sample of
// 0 makes a hole (alpha 0): a faint one that rounds to 0 of 255 still keeps its pixel.
class NetpbmRowDecoder {
public:
    // layout must outlive the decoder.
    explicit NetpbmRowDecoder(const NetpbmLayout& layout);

    void decode(NetpbmSamples& samples, QRgb* out);

private:
    int scaled(std::uint32_t sample) const {
        return static_cast<int>((sample * 255 + m_maxval / 2) / m_maxval);
    }

    const NetpbmLayout& m_layout;
    std::uint32_t m_maxval;
    std::vector<std::uint32_t> m_bitRow;
};

} // namespace pictures
