#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later

# Bytes of the compact table against our table mode and Netpbm's pamtohtmltbl on real pictures:
# ImageMagick's built-in pictures, bmpsuite's good files and a 3840 x 2160 photograph-like
# picture. Prints a Markdown table (ratios are to our table mode on the same picture), then the
# rectangle strategies side by side (bench/CompactStrategies.cpp) and the peak memory of the table
# and compact conversions of the photograph.
#
#   bench/compact-size-report.sh [path/to/build/release]
#
# Goals: netscape and a picture of flat horizontal bands at most 0.12, logo at most 0.67, no
# picture above 0.75.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
convert_cmd="$build/cli/quadrino-convert"
strategies="$build/bench/compact_strategies"
for program in "$convert_cmd" "$strategies"; do
    if [[ ! -x "$program" ]]; then
        echo "No $program: build the release preset first (cmake --build --preset release)." >&2
        exit 1
    fi
done
# ImageMagick's own convert, never some other program of that name earlier on the PATH.
magick=/usr/bin/convert
for tool in "$magick" /usr/bin/pamtohtmltbl /usr/bin/time; do
    if [[ ! -x "$tool" ]]; then
        echo "No $tool: scripts/install-deps.sh installs imagemagick, netpbm and time." >&2
        exit 1
    fi
done

work=$(mktemp -d /dev/shm/quadrino-sizes.XXXXXX)
trap 'rm -rf "$work"' EXIT

pictures=()
for name in logo rose wizard netscape granite; do
    "$magick" "$name:" "$work/$name.png"
    pictures+=("$work/$name.png")
done
"$magick" -size 256x256 pattern:checkerboard "$work/checkerboard.png"
# The seed must come before the picture it seeds, or every run draws another plasma.
"$magick" -seed 1 -size 320x200 plasma:fractal "$work/plasma.png"
# Twelve flat horizontal bands, as a posterised gradient makes them.
"$magick" -size 400x300 gradient:red-blue -posterize 12 "$work/bands.png"
pictures+=("$work/checkerboard.png" "$work/plasma.png" "$work/bands.png")
for file in tests/data/bmpsuite/g/*.bmp; do
    pictures+=("$file")
done

# The photograph-like picture of cli-vs-pamtohtmltbl.sh.
width=3840
height=2160
bench/write-photograph.sh "$width" "$height" >"$work/photo.ppm"
ppmtobmp "$work/photo.ppm" >"$work/photo-3840x2160.bmp" 2>/dev/null
pictures+=("$work/photo-3840x2160.bmp")

echo "| picture | size | table | compact | compact / table | pamtohtmltbl | pamtohtmltbl / table |"
echo "|---|---|---:|---:|---:|---:|---:|"
for picture in "${pictures[@]}"; do
    name=$(basename "$picture")
    table=$("$convert_cmd" "$picture" | wc -c) || continue
    compact=$("$convert_cmd" --mode compact "$picture" | wc -c)
    size=$("$magick" "$picture" -format '%wx%h' info: 2>/dev/null | head -1)
    pam=$("$magick" "$picture" -alpha off ppm:- 2>/dev/null | pamtohtmltbl 2>/dev/null | wc -c)
    awk -v n="$name" -v s="$size" -v t="$table" -v c="$compact" -v p="$pam" \
        'BEGIN { printf "| %s | %s | %d | %d | %.3f | %d | %.3f |\n", n, s, t, c, c / t, p, p / t }'
done

echo
"$strategies" "${pictures[@]}"

echo
for mode in table compact; do
    /usr/bin/time -f "$mode mode, 3840 x 2160 photograph: %e s, peak resident set %M KiB" \
        "$convert_cmd" --mode "$mode" "$work/photo-3840x2160.bmp" -o /dev/null
done
echo "(the decoded picture alone is $((width * height * 4 / 1024)) KiB)"
