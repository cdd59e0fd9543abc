#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later

# quadrino-convert against Netpbm's pamtohtmltbl, the nearest existing tool, and against cat
# copying a file of our output's size, all on the same 3840 x 2160 photograph-like picture (as BMP
# and as PNG) and all writing to a memory file system (/dev/shm), with the time libpng alone takes
# to decode the PNG beside them. Then the peak memory of 16384 x 16384 pictures in table mode,
# BMP, PNG and RLE8 BMP, whose output (several GB) goes to /dev/null, and a check that the BMP and
# PNG outputs agree.
#
#   bench/cli-vs-pamtohtmltbl.sh [path/to/quadrino-convert]
#
# Targets: at least 10 x faster than pamtohtmltbl; the BMP within 1.5 x of cat; at most 128 MiB
# resident for the 16384 x 16384 pictures. The machine's load is printed first: on a busy machine
# the times say little.
set -euo pipefail
cd "$(dirname "$0")/.."

convert=${1:-build/release/cli/quadrino-convert}
if [[ ! -x "$convert" ]]; then
    echo "No $convert: build the release preset first (cmake --build --preset release)." >&2
    exit 1
fi

# The benchmark's own tools; the project's build and tests do not need them.
missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
command -v pamtohtmltbl >/dev/null || missing+=(netpbm)
command -v /usr/bin/time >/dev/null || missing+=(time)
command -v pngtopam >/dev/null || missing+=(netpbm)
command -v python3 >/dev/null || missing+=(python3)
if ((${#missing[@]} > 0)); then
    sudo_cmd=()
    ((EUID == 0)) || sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -q
    "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

work=$(mktemp -d /dev/shm/quadrino-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Photograph-like: nearly every pixel differs from its neighbours (see write-photograph.sh).
width=3840
height=2160
bench/write-photograph.sh "$width" "$height" >"$work/photo.ppm"
ppmtobmp "$work/photo.ppm" >"$work/photo.bmp" 2>/dev/null

pnmtopng "$work/photo.ppm" >"$work/photo.png" 2>/dev/null

echo "Load before the timings: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
"$convert" "$work/photo.bmp" -o "$work/ours.html"
"$convert" "$work/photo.png" -o "$work/ours-png.html"
cmp -s "$work/ours.html" "$work/ours-png.html" || echo "WARNING: BMP and PNG outputs differ" >&2
cp "$work/ours.html" "$work/same-size.bin"
rm -f "$work/ours-png.html"
echo "Output: $(stat -c %s "$work/ours.html") bytes for ${width} x ${height} pixels"

hyperfine --warmup 1 --runs 10 --time-unit millisecond --export-markdown "$work/results.md" \
    -n pamtohtmltbl "pamtohtmltbl '$work/photo.ppm' > '$work/pam.html'" \
    -n "quadrino-convert BMP" "'$convert' '$work/photo.bmp' -o '$work/ours.html'" \
    -n "quadrino-convert PNG" "'$convert' '$work/photo.png' -o '$work/ours.html'" \
    -n "PNG decoding alone (pngtopam)" "pngtopam '$work/photo.png' > /dev/null" \
    -n cat "cat '$work/same-size.bin' > '$work/cat.out'"
cat "$work/results.md"
# The PNG run differs from the BMP run only in how its pixels come in: the difference is what
# decoding the PNG costs inside the command (pngtopam above also writes 25 MB of PPM).
awk -F'|' '/quadrino-convert BMP/ {split($3, b, " ")} /quadrino-convert PNG/ {split($3, p, " ")}
    END {printf "PNG decoding inside the command: about %.0f ms (PNG run minus BMP run)\n",
         p[1] - b[1]}' "$work/results.md"

# Peak memory for pictures whose output is many gigabytes, streamed row by row: the input is read
# with pread as the reader asks for its rows, the output goes out a few megabytes at a time.
# /usr/bin/time reports the peak resident set.
rm -f "$work"/*.html "$work"/*.bin "$work"/*.out "$work"/*.png
pnmtile 16384 16384 "$work/photo.ppm" >"$work/huge.ppm"
rm -f "$work/photo.ppm" "$work/photo.bmp"
ppmtobmp "$work/huge.ppm" >"$work/huge.bmp" 2>/dev/null
pnmtopng -compression 1 "$work/huge.ppm" >"$work/huge.png" 2>/dev/null
rm -f "$work/huge.ppm"
# An RLE8 bitmap of that size too (noise and runs; no Netpbm tool writes RLE).
python3 bench/write-rle8-bitmap.py 16384 16384 >"$work/huge-rle8.bmp"
for file in huge.bmp huge.png huge-rle8.bmp; do
    /usr/bin/time -v "$convert" "$work/$file" -o /dev/null 2>"$work/time.txt"
    peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
    elapsed=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time.txt")
    echo "16384 x 16384 $file to /dev/null: $elapsed (m:ss) elapsed, peak resident set $((peak / 1024)) MiB"
done
bmpSum=$("$convert" "$work/huge.bmp" | sha256sum)
pngSum=$("$convert" "$work/huge.png" | sha256sum)
[[ "$bmpSum" == "$pngSum" ]] && same="the same" || same="DIFFERENT"
echo "16384 x 16384 BMP and PNG outputs are $same (${bmpSum%% *})"
"$convert" --size "$work/huge.bmp" | sed 's/^/16384 x 16384 output characters: /'
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg)"
