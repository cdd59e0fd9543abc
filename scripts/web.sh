#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later

# Builds quadrino.html, the conversions as one page that works opened from disk, with Debian's
# emscripten (the CMake preset `web`, in build/web), and copies it to OUTPUT.
#
#   scripts/web.sh [OUTPUT]     # default build/web/quadrino.html
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
output=${1:-$repo/build/web/quadrino.html}

if ! command -v em++ >/dev/null || ! command -v node >/dev/null; then
    "$repo/scripts/install-deps.sh"
fi

# em++'s optimiser runs on Node and needs Debian's node-acorn, which Node does not look for in
# /usr/share/nodejs by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

cd "$repo"
if [[ ! -f build/web/CMakeCache.txt ]]; then
    launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    cmake --preset web "${launcher[@]}" >/dev/null
fi
nice -n 10 cmake --build --preset web -j2
page=build/web/web/quadrino.html
if [[ "$(realpath -m "$output")" != "$(realpath "$page")" ]]; then
    mkdir -p "$(dirname "$output")"
    cp "$page" "$output"
fi
echo "$output: $(stat -c %s "$output") bytes"
