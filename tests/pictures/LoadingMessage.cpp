#include "tests/pictures/LoadingMessage.h"

#include "pictures/PictureError.h"
#include "pictures/PictureFile.h"

namespace pictures::testing {

std::string messageOfLoading(const QString& path) {
    try {
        loadPictureFile(path);
    } catch (const PictureError& error) {
        return error.what();
    }
    return "(loaded)";
}

} // namespace pictures::testing
