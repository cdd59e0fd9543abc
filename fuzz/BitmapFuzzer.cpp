// The BMP decoder the window uses for .bmp files.
#include "fuzz/FuzzApplication.h"
#include "pictures/BitmapFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pictures::BitmapProblem problem = pictures::BitmapProblem::None;
    const QImage image = pictures::decodeBitmap({data, size}, problem);
    // A refusal always names its reason, and a decoded picture is always in one of the two
    // formats the conversions read as 32-bit words.
    const bool consistent = image.isNull() ? problem != pictures::BitmapProblem::None
                                           : problem == pictures::BitmapProblem::None &&
                                                 (image.format() == QImage::Format_RGB32 ||
                                                  image.format() == QImage::Format_ARGB32);
    if (!consistent) {
        std::abort();
    }
    return 0;
}
