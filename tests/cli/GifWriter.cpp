#include "tests/cli/GifWriter.h"

namespace cli::testing {

namespace {

void put16(QByteArray& out, int value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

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
    QByteArray out("GIF89a");
    put16(out, width);
    put16(out, height);
    out.append(static_cast<char>(0x81)); // global colour table of 4 entries (2 bits)
    out.append('\0');                    // background index
    out.append('\0');                    // aspect ratio
    for (int i = 0; i < 4; ++i) {
        const QRgb color = i < static_cast<int>(palette.size()) ? palette[i] : 0;
        out.append(static_cast<char>(qRed(color)));
        out.append(static_cast<char>(qGreen(color)));
        out.append(static_cast<char>(qBlue(color)));
    }
    if (transparentIndex) {
        out.append("\x21\xF9\x04\x01", 4);
        put16(out, 0);
        out.append(static_cast<char>(*transparentIndex));
        out.append('\0');
    }
    out.append(',');
    put16(out, 0);
    put16(out, 0);
    put16(out, width);
    put16(out, height);
    out.append('\0');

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
    out.append('\x02');
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out.append(static_cast<char>(block.size()));
        out.append(block);
    }
    out.append('\0');
    out.append(';');
    return out;
}

} // namespace cli::testing
