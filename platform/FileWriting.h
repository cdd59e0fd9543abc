// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <string_view>

#include <QString>

namespace platform {

// Makes the file at path hold exactly text, by files::ReplacedFile's rule: a regular file (or a new
// one) changes only once the whole text is stored, and on every failure keeps its old contents (or
// does not come into being) with no stray temporary file beside it; it keeps its permission bits
// and, where the system allows, its owner and group; a symbolic link stays a link and its target
// gets the text. A device such as /dev/null, or a FIFO that a program reads, is written in place; a
// FIFO that no program reads is refused at once instead of hanging the window. Throws
// platform::Exception with the user's message:
//   "Cannot create file \"%s\". %s"  the absolute path and the system's reason (trailing blanks,
//                                    line ends and full stops removed)
//   "Stream write error"              the text could not all be stored (a full disk)
void writeFile(const QString& path, std::string_view text);

// The system's reason as the messages quote it: trailing blanks, line ends and full stops go, since
// the error box puts its own full stop after the whole message.
QString trimmedReason(const QString& reason);

} // namespace platform
