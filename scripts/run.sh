#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later

# Installs what is missing, builds the Release configuration and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quadrino
exec build/release/window/quadrino "$@"
