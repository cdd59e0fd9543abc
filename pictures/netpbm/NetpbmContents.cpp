// SPDX-License-Identifier: GPL-2.0-or-later

// Our own Netpbm reader rather than Qt's. Qt 6.4's PPM reader knows no PAM at all, truncates
// where it scales (a sample of 501 of 1000 becomes 127, not 128; 16-bit 0x8000 becomes 0x7F) and
// wraps plain samples above maxval (300 of 255 becomes 44) instead of refusing them. Mixing it
// with a PAM reader of ours would give two scaling rules for one family of formats; one small
// reader gives one rule, one set of messages and size checks made before anything is allocated.

#include "pictures/netpbm/NetpbmContents.h"

#include "pictures/PictureError.h"
#include "pictures/RowReader.h"
#include "pictures/netpbm/NetpbmPixels.h"
#include "pictures/netpbm/NetpbmReader.h"
#include "pictures/netpbm/NetpbmScanner.h"

#include <cstddef>
#include <stdexcept>
#include <vector>

namespace pictures {

namespace {

// The rows of a plain (text) raster, read in order through the bytes: a row's samples have no
// fixed place, so each row starts where the one before it ended.
class PlainRows final : public RowReader {
public:
    PlainRows(std::span<const unsigned char> bytes, const NetpbmHeader& header)
        : RowReader(static_cast<int>(header.layout.width), static_cast<int>(header.layout.height),
                    pictures::hasAlpha(header.layout.channels))
        , m_scanner(bytes, header.kind, header.raster)
        , m_samples(m_scanner, header.layout)
        , m_decoder(header.layout) {}

    void readRow(int y, QRgb* out) const override {
        if (y != m_next) {
            throw std::logic_error("plain Netpbm rows are read in order");
        }
        ++m_next;
        m_decoder.decode(m_samples, out);
    }

private:
    mutable NetpbmScanner m_scanner;
    mutable NetpbmSamples m_samples;
    mutable NetpbmRowDecoder m_decoder;
    mutable int m_next = 0;
};

} // namespace

DecodedPicture decodeNetpbm(std::span<const unsigned char> bytes) {
    const NetpbmHeader header = readNetpbmHeader(bytes, bytes.size());
    const bool holes = hasAlpha(header.layout.channels);
    const PictureError outOfMemory(PictureProblem::Invalid, PictureFormat::Netpbm, "out of memory",
                                   header.kind);
    if (header.layout.plain) {
        return decodeRows(PlainRows(bytes, header), PictureFormat::Netpbm, holes, outOfMemory);
    }
    const PictureInput input = PictureInput::viewing(bytes);
    return decodeRows(NetpbmReader(input, header), PictureFormat::Netpbm, holes, outOfMemory);
}

std::optional<NetpbmHeader> netpbmHeaderOf(const PictureInput& input) {
    // Enough for any header but one padded with pages of comments.
    constexpr std::size_t headBytes = std::size_t{64} << 10;
    const std::vector<unsigned char> head = input.head(headBytes);
    try {
        return readNetpbmHeader(head, input.size());
    } catch (const PictureError&) {
        if (head.size() < input.size()) {
            return std::nullopt;
        }
        throw;
    }
}

} // namespace pictures
