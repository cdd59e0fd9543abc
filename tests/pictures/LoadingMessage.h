// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "pictures/bitmap/BitmapHeader.h"

#include <string>

#include <QByteArray>
#include <QImage>
#include <QString>

namespace pictures::testing {

// What loading the file at path through platform::loadPictureFile says: the window's message, or
// "(loaded)" when the picture loads.
std::string messageOfLoading(const QString& path);

// The BMP in bytes decoded whole, or a null image with the problem the PictureError names (its
// reason, or TooLarge), so that a test can tell one refusal from another.
QImage decodeBitmapBytes(const QByteArray& bytes, BitmapProblem& problem);

} // namespace pictures::testing
