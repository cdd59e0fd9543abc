// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fidelity {

// The webmail HTML sanitiser a fragment passes through before a browser draws it, as a reader of
// the message would see it. None leaves the fragment as it was saved.
enum class SanitizerKind { None, Roundcube, DOMPurify };

// "raw", "roundcube", "dompurify": for reports and messages.
std::string_view sanitizerName(SanitizerKind kind);

// What the webmail would put in its page for each fragment, in order. Every fragment of a call goes
// through one run of tests/fidelity/sanitizers/sanitize, so a page costs one start of PHP or Node.
// Throws BrowserError when the sanitiser is not installed, fails or leaves a result missing.
std::vector<std::string> sanitize(SanitizerKind kind, const std::vector<std::string>& fragments);

} // namespace fidelity
