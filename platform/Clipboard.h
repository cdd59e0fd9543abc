// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <string_view>

namespace platform {

// Puts markup on the system clipboard as HTML (text/html) and, the very same bytes, as plain text,
// replacing what the clipboard held: a rich-text editor such as a mail composer pastes what the
// markup shows, a plain-text one the markup itself. On X11 the clipboard is only a promise: the
// application answers each paste from its event loop for as long as it owns the selection.
void setClipboardHtml(std::string_view markup);

} // namespace platform
