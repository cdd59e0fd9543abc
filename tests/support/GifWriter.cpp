// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/support/GifWriter.h"

#include "tests/support/LittleEndian.h"

namespace pictures::testing {

namespace {

// Collects codes least significant bit first, as GIF's LZW stream packs them.
class BitPacker {
public:
    void put(int code, int width) {
        for (int bit = 0; bit < width; ++bit) {
            m_current |= ((code >> bit) & 1) << m_used;
            if (++m_used == 8) {
                m_bytes.append(static_cast<char>(m_current));
                m_current = 0;
                m_used = 0;
            }
        }
    }
    QByteArray finish() {
        if (m_used != 0) {
            m_bytes.append(static_cast<char>(m_current));
        }
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    int m_current = 0;
    int m_used = 0;
};

} // namespace

QByteArray gifOf(int width, int height, const std::vector<QRgb>& palette,
                 const std::vector<int>& pixels, std::optional<int> transparentIndex) {
    LittleEndian out;
    out.bytes("GIF89a").u16(static_cast<std::uint32_t>(width));
    out.u16(static_cast<std::uint32_t>(height));
    out.u8(0x81); // global colour table of 4 entries (2 bits)
    out.u8(0);    // background index
    out.u8(0);    // aspect ratio
    for (int i = 0; i < 4; ++i) {
        const QRgb color = i < static_cast<int>(palette.size()) ? palette[i] : 0;
        out.u8(static_cast<std::uint32_t>(qRed(color)));
        out.u8(static_cast<std::uint32_t>(qGreen(color)));
        out.u8(static_cast<std::uint32_t>(qBlue(color)));
    }
    if (transparentIndex) {
        // Graphic control extension: 4 bytes, transparency on, no delay.
        out.u8(0x21).u8(0xF9).u8(4).u8(1).u16(0);
        out.u8(static_cast<std::uint32_t>(*transparentIndex)).u8(0);
    }
    out.bytes(",").u16(0).u16(0);
    out.u16(static_cast<std::uint32_t>(width)).u16(static_cast<std::uint32_t>(height)).u8(0);

    // Minimum code size 2: codes 0-3 are colours, 4 clears, 5 ends. Clearing before every second
    // pixel keeps the dictionary too small to widen the codes past 3 bits.
    constexpr int clear = 4;
    constexpr int end = 5;
    BitPacker packer;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (i % 2 == 0) {
            packer.put(clear, 3);
        }
        packer.put(pixels[i], 3);
    }
    packer.put(end, 3);
    const QByteArray data = packer.finish();
    out.u8(2);
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out.u8(static_cast<std::uint32_t>(block.size())).bytes(block);
    }
    out.u8(0).bytes(";");
    return out.data();
}

} // namespace pictures::testing
