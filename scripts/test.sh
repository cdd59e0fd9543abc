#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later

# Installs what is missing, then builds and runs every test twice: in the Release build (which
# also compiles the benchmarks) and in the AddressSanitizer + UndefinedBehaviorSanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
for preset in release asan; do
    echo "== $preset: configure and build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
done

# The window tests need no display: they run on Qt's offscreen platform.
export QT_QPA_PLATFORM=offscreen
status=0
for preset in release asan; do
    echo "== $preset: tests"
    ctest --preset "$preset" -j "$jobs" || status=1
done
exit $status
