#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later

# The page's WebAssembly conversion under Node against the same code built natively, on the same
# 3840 x 2160 photograph-like picture (bench/write-photograph.sh), in one run: the best of REPEATS
# conversions' processor time for each mode, and the ratio; the WebAssembly's first conversion
# is shown apart, since it runs partly on the engine's quick first compilation. Needs the Release build's
# web_conversion_baseline and the web preset's quadrino-core.js (scripts/web.sh builds it).
#
#   bench/wasm-vs-native.sh [REPEATS] [MODE...]       # default 3, table and compact
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
repeats=${1:-3}
shift || true
modes=("$@")
((${#modes[@]} > 0)) || modes=(table compact)

native=$repo/build/release/bench/web_conversion_baseline
core=$repo/build/web/web/quadrino-core.js
for needed in "$native" "$core"; do
    [[ -e "$needed" ]] || { echo "missing $needed: build the release and web presets first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$repo/bench/write-photograph.sh" 3840 2160 >"$work/photo.ppm"

best() { awk 'NR == 1 { first = $2 } { if (min == "" || $2 < min) min = $2; bytes = $4 } END { print first, min, bytes }'; }
printf '%-8s %10s %15s %10s %6s %14s\n' mode "native ms" "wasm first ms" "wasm ms" ratio "output bytes"
for mode in "${modes[@]}"; do
    read -r _ native_ms native_bytes < <("$native" "$work/photo.ppm" "$mode" "$repeats" | best)
    read -r wasm_first wasm_ms wasm_bytes < <(node "$repo/bench/wasm-benchmark.mjs" "$core" "$work/photo.ppm" "$mode" "$repeats" | best)
    if [[ "$native_bytes" != "$wasm_bytes" ]]; then
        echo "$mode: the two wrote different sizes ($native_bytes against $wasm_bytes)" >&2
        exit 1
    fi
    printf '%-8s %10s %15s %10s %6s %14s\n' "$mode" "$native_ms" "$wasm_first" "$wasm_ms" \
        "$(awk -v n="$native_ms" -v w="$wasm_ms" 'BEGIN { printf "%.2f", w / n }')" "$native_bytes"
done
