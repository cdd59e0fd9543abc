/*
 * Runs the line-writing conversions straight into a LineWriter, checking the arguments first
 * because bytes already sent to a sink cannot be taken back. The closing finish() is essential:
 * until then the last line lacks its CR LF and the writer may still hold buffered bytes.
 */
#include "conversion/StreamedConversions.h"

#include "conversion/ConversionLines.h"

namespace quadrino {

void streamTable(const Picture& picture, ColorValue background, bool vertical, bool horizontal,
                 LineWriter& writer) {
    detail::checkPictureSize(picture);
    detail::writeTableLines(picture, background, vertical, horizontal, writer);
    writer.finish();
}

void streamStyledTable(const Picture& picture, ColorValue background, bool vertical,
                       LineWriter& writer, const ClassNumberSource& classNumber) {
    detail::checkPictureSize(picture);
    // The class number is drawn once, after the size check, so a refused picture never calls the
    // source.
    detail::writeStyledTableLines(picture, background, vertical, classNumber(), writer);
    writer.finish();
}

void streamFrame(const Picture& picture, LineWriter& writer) {
    detail::checkPictureSize(picture);
    detail::writeFrameLines(picture, writer);
    writer.finish();
}

void streamCompactTable(const Picture& picture, ColorValue background, int scale,
                        LineWriter& writer) {
    detail::checkPictureSize(picture);
    detail::checkScale(scale);
    detail::writeCompactLines(picture, background, scale, chosenCellStrategy, writer);
    writer.finish();
}

} // namespace quadrino
