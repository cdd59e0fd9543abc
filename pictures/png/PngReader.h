// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/PictureInput.h"
#include "pictures/RowReader.h"

#include <memory>

namespace pictures {

class PngPass;

// The RowReader of PNG, through libpng's row reader, with the colours Qt's reader gives for the
// whole picture: palette, grey and 16-bit samples come out as the same 8-bit colours, no gamma or
// colour profile is applied, and pixels carry alpha from an alpha channel or a tRNS chunk (a grey
// pixel of the tRNS level comes out transparent black, as Qt gives it). libpng only reads
// forwards: asking for a row before the next one starts it over from the file's first byte.
class PngReader final : public RowReader {
public:
    // Reads the header. Throws pictures::PictureError "PNG image is not valid (reason)", with
    // libpng's reason, for damaged headers and "Picture too large (...)" for a picture above the
    // size limit; damage found further on is thrown by readRow.
    explicit PngReader(const PictureInput& file);
    ~PngReader() override;

    // An interlaced PNG gives no rows: readRow throws std::logic_error.
    bool interlaced() const { return m_interlaced; }
    // False where Qt's reader gives other pixels than the file's (see PngReader.cpp).
    bool readAsQtReads() const { return m_asQt; }

    void readRow(int y, QRgb* out) const override;
    void readColorValues(int y, quadrino::ColorValue* out) const override;

private:
    PngReader(const PictureInput& file, std::unique_ptr<PngPass> pass);
    // Row y as libpng gives it, the pass moved on to it (or started over).
    const unsigned char* rowAt(int y) const;

    const PictureInput& m_file;
    mutable std::unique_ptr<PngPass> m_pass;
    mutable int m_next = 0;
    bool m_interlaced;
    bool m_asQt;
    bool m_sixteenBits;
    bool m_blackHoles;
};

} // namespace pictures
