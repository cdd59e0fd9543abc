#!/usr/bin/env bash
# quadrino-convert against Netpbm's pamtohtmltbl, the nearest existing tool, and against cat
# copying a file of our output's size, all on the same 3840 x 2160 photograph-like picture and all
# writing to a memory file system (/dev/shm). Then the memory a 16384 x 16384 picture takes,
# whose output (about 7 GB) goes to /dev/null.
#
#   bench/cli-vs-pamtohtmltbl.sh [path/to/quadrino-convert]
#
# Targets: at least 10 x faster than pamtohtmltbl, within 3 x of cat.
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
if ((${#missing[@]} > 0)); then
    sudo_cmd=()
    ((EUID == 0)) || sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -q
    "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

work=$(mktemp -d /dev/shm/quadrino-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Photograph-like: smooth gradients in each channel with noise on top, so nearly every pixel
# differs from its neighbours, as in a photograph's 24-bit colours.
width=3840
height=2160
pgmnoise -randomseed=1 "$width" "$height" >"$work/noise.pgm"
pgmramp -lr "$width" "$height" | pamarith -mean - "$work/noise.pgm" >"$work/r.pgm"
pgmramp -tb "$width" "$height" | pamarith -mean - "$work/noise.pgm" >"$work/g.pgm"
pgmnoise -randomseed=2 "$width" "$height" |
    pamarith -mean - <(pgmramp -diagonal "$width" "$height") >"$work/b.pgm"
rgb3toppm "$work/r.pgm" "$work/g.pgm" "$work/b.pgm" >"$work/photo.ppm"
ppmtobmp "$work/photo.ppm" >"$work/photo.bmp" 2>/dev/null

"$convert" "$work/photo.bmp" -o "$work/ours.html"
cp "$work/ours.html" "$work/same-size.bin"
echo "Output: $(stat -c %s "$work/ours.html") bytes for ${width} x ${height} pixels"

hyperfine --warmup 1 --runs 5 --export-markdown "$work/results.md" \
    -n pamtohtmltbl "pamtohtmltbl '$work/photo.ppm' > '$work/pam.html'" \
    -n quadrino-convert "'$convert' '$work/photo.bmp' -o '$work/ours.html'" \
    -n cat "cat '$work/same-size.bin' > '$work/cat.out'"
cat "$work/results.md"

# Memory for a picture whose output is many gigabytes. The decoded picture alone is
# 16384 x 16384 x 4 bytes = 1 GiB; while it is decoded the input file is mapped too (768 MiB of
# file pages, given back before the conversion starts). Sampled every 0.2 s: the anonymous memory
# (heap and buffers, the decoded picture included) and the whole resident set.
rm -f "$work"/*.pgm "$work"/*.html "$work"/*.bin "$work"/*.out
pnmtile 16384 16384 "$work/photo.ppm" | ppmtobmp >"$work/huge.bmp" 2>/dev/null
rm -f "$work/photo.ppm" "$work/photo.bmp"
start=$(date +%s.%N)
"$convert" "$work/huge.bmp" -o /dev/null &
pid=$!
maxAnon=0
peak=0
while status=$(cat "/proc/$pid/status" 2>/dev/null); do
    # A process that has exited but not been waited for shows no memory lines any more.
    anon=$(awk '/^RssAnon:/ {print $2}' <<<"$status")
    hwm=$(awk '/^VmHWM:/ {print $2}' <<<"$status")
    [[ -n "$hwm" ]] && peak=$hwm
    ((${anon:-0} > maxAnon)) && maxAnon=$anon
    sleep 0.2
done
wait "$pid"
end=$(date +%s.%N)
echo "16384 x 16384: $(awk "BEGIN {print $end - $start}") s;" \
    "peak anonymous memory $((maxAnon / 1024)) MiB, peak resident set $((peak / 1024)) MiB"
"$convert" --size "$work/huge.bmp" | sed 's/^/16384 x 16384 output characters: /'
