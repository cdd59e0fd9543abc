#pragma once

#include <string_view>

#include <QString>

namespace platform {

// Makes the file at path hold exactly text, creating it or replacing what it held. The named file
// changes only once the whole text is stored: on every failure it keeps its old contents (or does
// not come into being) and no stray temporary file is left beside it. A replaced file keeps its
// permission bits and, where the system allows, its owner and group; a symbolic link stays a link
// and its target gets the text. Throws platform::Exception with the user's message:
//   "Cannot create file \"%s\". %s"  the absolute path and the system's reason (trailing blanks,
//                                    line ends and full stops removed)
//   "Stream write error"              fewer bytes stored than the text holds (a full disk)
void writeFile(const QString& path, std::string_view text);

// The system's reason as the messages quote it: trailing blanks, line ends and full stops go, since
// the error box puts its own full stop after the whole message.
QString trimmedReason(const QString& reason);

} // namespace platform
