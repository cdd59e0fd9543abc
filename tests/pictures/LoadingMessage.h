#pragma once

#include <string>

#include <QString>

namespace pictures::testing {

// What loading the file at path through loadPictureFile says: the PictureError's message, or
// "(loaded)" when the picture loads.
std::string messageOfLoading(const QString& path);

} // namespace pictures::testing
