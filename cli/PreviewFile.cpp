// SPDX-License-Identifier: GPL-2.0-or-later

#include "cli/PreviewFile.h"

#include "files/FileError.h"
#include "files/ReplacedFile.h"

#include <cerrno>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace cli {

// Builds the picture in memory, encodes it as PNG into a byte array, and only then opens the
// target, so a failed encoding leaves the path untouched. The pixels come row by row without
// padding, and there must be at least width times height of them.
void writePreview(const std::string& path, int width, int height,
                  const std::vector<quadrino::ColorValue>& pixels) {
    QImage image(width, height, QImage::Format_ARGB32);
    // QImage is null when its memory cannot be had or the dimensions are invalid; both are
    // reported as ENOMEM.
    if (image.isNull()) {
        throw files::FileError(ENOMEM);
    }
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const quadrino::ColorValue* row =
            pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            // Red sits in the lowest byte, so 0x0000FF becomes qRgb(255, 0, 0). The marker
            // noBackground is tested first, or it would be painted as an opaque colour.
            const quadrino::ColorValue value = row[x];
            line[x] =
                value == quadrino::noBackground
                    ? qRgba(0, 0, 0, 0)
                    : qRgb(static_cast<int>(value & 0xFFu), static_cast<int>((value >> 8) & 0xFFu),
                           static_cast<int>((value >> 16) & 0xFFu));
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        throw files::FileError(EIO, files::FileError::Step::Writing);
    }
    files::ReplacedFile file(path, files::ReaderWait::Wait);
    file.write(png.constData(), static_cast<std::size_t>(png.size()));
    file.commit();
}

} // namespace cli
