#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later

# Writes the benchmarks' photograph-like picture as PPM to standard output: smooth gradients in
# each channel with noise on top, so nearly every pixel differs from its neighbours, as in a
# photograph's 24-bit colours. The seeds are fixed, so every run gets the same picture. Needs Netpbm.
#
#   bench/write-photograph.sh WIDTH HEIGHT > photo.ppm
set -euo pipefail
width=$1
height=$2
channels=$(mktemp -d)
trap 'rm -rf "$channels"' EXIT

pgmnoise -randomseed=1 "$width" "$height" >"$channels/noise.pgm"
pgmramp -lr "$width" "$height" | pamarith -mean - "$channels/noise.pgm" >"$channels/r.pgm"
pgmramp -tb "$width" "$height" | pamarith -mean - "$channels/noise.pgm" >"$channels/g.pgm"
pgmnoise -randomseed=2 "$width" "$height" |
    pamarith -mean - <(pgmramp -diagonal "$width" "$height") >"$channels/b.pgm"
rgb3toppm "$channels/r.pgm" "$channels/g.pgm" "$channels/b.pgm"
