// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

namespace pictures {

// Installs a seccomp filter on every thread of the process that refuses what a renderer never
// needs and an attacker would want: running programs, network and local sockets, changing or
// creating files (opening for writing included), leaving its process group and reaching into
// other processes. Everything
// else stays allowed, so Qt, fontconfig and the converters work as usual; refused calls fail with
// an error rather than killing the process. False when the filter could not be installed.
bool restrictSystemCalls();

} // namespace pictures
