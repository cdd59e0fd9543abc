// Windows icons, as the window loads .ico files.
#include "fuzz/FuzzApplication.h"
#include "pictures/IconFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QImage image = pictures::decodeIcon({data, size});
    if (!image.isNull() && image.format() != QImage::Format_ARGB32) {
        std::abort();
    }
    return 0;
}
