#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later

# The lossy compact table against what a user can do today, on the pictures of
# bench/write-rate-distortion-pictures.sh, at budgets of 30,000, 60,000 and 100,000 bytes:
#   ours      quadrino-convert --mode compact --max-bytes B
#   baseline  ImageMagick's colour reduction without dithering (convert +dither -colors N) and the
#             exact compact table of that, at the most colours N (2 to 256) whose table fits B.
# Both errors are CIEDE2000 over the pixels that are not the white background, mean and 99th
# percentile: quadrino-convert --size reports ours, bench/color_error measures the baseline's the
# same way. Prints a Markdown table and the ratios of the mean errors, writes the plot
# docs/rate-distortion.svg, then sets the CPU time of the budget search against one exact compact
# table (bench/BudgetSearchBenchmark.cpp).
#
#   bench/rate-distortion-report.sh [path/to/build/release]
#
# Needs quadrino-convert, color_error and budget_search_benchmark built in the release folder,
# ImageMagick, Netpbm and python3 (its standard library draws the plot).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
quadrino="$build/cli/quadrino-convert"
color_error="$build/bench/color_error"
benchmark="$build/bench/budget_search_benchmark"
for program in "$quadrino" "$color_error" "$benchmark"; do
    if [[ ! -x "$program" ]]; then
        echo "No $program: build quadrino-convert, color_error and budget_search_benchmark" \
            "of the release preset first." >&2
        exit 1
    fi
done
# ImageMagick's own convert, never some other program of that name earlier on the PATH.
magick=/usr/bin/convert
if [[ ! -x "$magick" ]]; then
    echo "No $magick: scripts/install-deps.sh installs imagemagick." >&2
    exit 1
fi

budgets=(30000 60000 100000)
work=$(mktemp -d /dev/shm/quadrino-rd.XXXXXX)
trap 'rm -rf "$work"' EXIT
bench/write-rate-distortion-pictures.sh "$work/pictures"
# Text first, then pictures of more and more colours.
names=(wordmark-sans wordmark-serif icon badge mascot sprite-x4 photograph)

results="$work/results.tsv"
: >"$results"
for name in "${names[@]}"; do
    picture="$work/pictures/$name.png"
    size=$("$magick" "$picture" -format '%w × %h' info:)
    exact=$("$quadrino" --mode compact "$picture" | wc -c)
    # More colours than the picture has give the picture itself, so the search stops there.
    colors=$("$magick" "$picture" -format '%k' info:)
    most=$((colors < 256 ? colors : 256))
    # The size is not monotone in N (a few more colours can split fewer rectangles), so a binary
    # search could stop short of a larger N that fits: every N is measured, once per picture for
    # all budgets. One ImageMagick process writes every reduction and one quadrino-convert
    # converts them all, which takes a fraction of the time of a process pair per N.
    reduced="$work/$name-reduced"
    tables="$work/$name-tables"
    mkdir -p "$reduced" "$tables"
    reductions=()
    for ((n = 2; n <= most; ++n)); do
        reductions+=(\( +clone -colors "$n" -write "$reduced/$n.png" +delete \))
    done
    "$magick" "$picture" +dither "${reductions[@]}" null:
    "$quadrino" --mode compact --quiet --output-dir "$tables" "$reduced"/*.png
    for ((n = 2; n <= most; ++n)); do
        echo "$n $(stat -c %s "$tables/$n.html")"
    done >"$work/$name.sizes"

    for budget in "${budgets[@]}"; do
        # Ours: "CHARS bytes=B mean=M p99=P", or a refusal naming the smallest size it reached.
        if line=$("$quadrino" --mode compact --max-bytes "$budget" --size "$picture" 2>"$work/err"); then
            read -r ours_bytes ours_mean ours_p99 < <(
                echo "$line" | sed -E 's/^[0-9]+ bytes=([0-9]+) mean=([0-9.]+) p99=([0-9.]+).*/\1 \2 \3/'
            )
        else
            smallest=$(grep -oE 'smallest it reaches is [0-9]+' "$work/err" | grep -oE '[0-9]+$' || true)
            if [[ -z "$smallest" ]]; then
                cat "$work/err" >&2
                exit 1
            fi
            ours_bytes="-$smallest" ours_mean=- ours_p99=-
        fi

        # Baseline: the most colours whose table fits. ImageMagick turns the white background
        # into a near white, which the table then paints; putting the original white back made
        # its tables larger, not smaller (near-white edge pixels no longer join the background),
        # so the reduction is taken as it comes. Its pixels that were white are not counted in
        # its error, as the background is not in ours.
        read -r base_n base_bytes < <(
            awk -v b="$budget" '$2 <= b && $1 > n { n = $1; s = $2 } END { print n + 0, s + 0 }' \
                "$work/$name.sizes"
        )
        if ((base_n == 0)); then
            # Not even 2 colours fit: the smallest table of any N, for the message.
            smallest=$(sort -k2,2n "$work/$name.sizes" | head -1 | cut -d' ' -f2)
            base_bytes="-$smallest" base_mean=- base_p99=-
        else
            read -r base_mean base_p99 < <(
                "$color_error" "$picture" "$reduced/$base_n.png" |
                    sed -E 's/^mean=([0-9.]+) p99=([0-9.]+).*/\1 \2/'
            )
        fi
        printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$size" "$exact" "$budget" \
            "$ours_bytes" "$ours_mean" "$ours_p99" "$base_n" "$base_bytes" "$base_mean" \
            "$base_p99" >>"$results"
    done
done

# The table. Negative bytes stand for a budget not reached, with the smallest size seen.
awk -F'\t' '
function commas(n,   s) {
    s = sprintf("%d", n)
    while (s ~ /[0-9][0-9][0-9][0-9]/) sub(/[0-9][0-9][0-9]($|,)/, ",&", s)
    return s
}
function ratio(ours, base) {
    if (base == 0) return ours == 0 ? 1 : -1
    return ours / base
}
BEGIN {
    print "| picture | size | exact compact | budget | ours: bytes | mean | p99 | baseline: colours | bytes | mean | p99 | ours / baseline mean |"
    print "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
}
{
    first = $1 != last; last = $1
    ours = $5 < 0 ? "over (smallest " commas(-$5) ")" : commas($5)
    base = $9 < 0 ? "over (smallest " commas(-$9) ")" : commas($9)
    r = "—"
    if ($5 >= 0 && $9 >= 0) {
        v = ratio($6, $10)
        r = v < 0 ? "∞" : sprintf("%.2f", v)
        both[++count] = v < 0 ? 1e9 : v
        if ($3 > $4) lossy[++lossyCount] = both[count]
    }
    printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n",
        first ? $1 : "", first ? $2 : "", first ? commas($3) : "", commas($4), ours, $6, $7,
        $9 < 0 ? "—" : $8, base, $10, $11, r
}
function median(values, n,   i, j, t) {
    for (i = 2; i <= n; ++i)
        for (j = i; j > 1 && values[j - 1] > values[j]; --j) {
            t = values[j]; values[j] = values[j - 1]; values[j - 1] = t
        }
    return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
}
END {
    print ""
    if (count == 0) { print "No budget that both fit."; exit }
    worst = 0
    for (i = 1; i <= count; ++i) if (both[i] > worst) worst = both[i]
    printf "Ours / baseline mean CIEDE2000 where both fit (%d pairs): median %.2f, worst %.2f\n",
        count, median(both, count), worst
    if (lossyCount > 0) {
        worst = 0
        for (i = 1; i <= lossyCount; ++i) if (lossy[i] > worst) worst = lossy[i]
        printf "Of these, where the exact table is over the budget (%d pairs): median %.2f, worst %.2f\n",
            lossyCount, median(lossy, lossyCount), worst
    }
}' "$results"

# The plot: one panel per picture, mean error against bytes, ours and the baseline.
mkdir -p docs
python3 - "$results" docs/rate-distortion.svg <<'EOF'
import sys

rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1], encoding="utf-8")]
names = list(dict.fromkeys(row[0] for row in rows))
series = {"ours": (4, 5, "#1f5fbf", ""), "baseline": (8, 9, "#d9720b", "6,4")}
panel_w, panel_h, columns = 250, 190, 4
left, top, inner_w, inner_h = 46, 26, 186, 128
x_max = 110000
out = ["<!-- SPDX-License-Identifier: GPL-2.0-or-later -->",
       "<!-- Written by bench/rate-distortion-report.sh -->"]
width = panel_w * columns
rows_of_panels = (len(names) + columns - 1) // columns
height = panel_h * rows_of_panels + 50
out.append(f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}" font-family="DejaVu Sans, sans-serif" font-size="11">')
out.append(f'<rect width="{width}" height="{height}" fill="white"/>')

def nice_top(value):
    for step in (1, 2, 5, 10, 20, 25, 50, 100):
        if value <= step:
            return step
    return value

for index, name in enumerate(names):
    ox = (index % columns) * panel_w
    oy = (index // columns) * panel_h
    picture = [row for row in rows if row[0] == name]
    means = [float(row[m]) for row in picture for b, m, _, _ in series.values()
             if row[m] != "-" and int(row[b]) >= 0]
    y_max = nice_top(max(means + [0.5]) * 1.05)
    def px(bytes_):
        return ox + left + inner_w * min(bytes_, x_max) / x_max
    def py(mean):
        return oy + top + inner_h * (1 - mean / y_max)
    out.append(f'<text x="{ox + left}" y="{oy + 16}" font-weight="bold">{name} '
               f'({picture[0][1]})</text>')
    out.append(f'<rect x="{ox + left}" y="{oy + top}" width="{inner_w}" height="{inner_h}" '
               'fill="none" stroke="#999"/>')
    # The budgets as light lines, so that how much of each a table takes shows.
    for tick in (0, 30000, 60000, 100000):
        x = px(tick)
        out.append(f'<line x1="{x:.1f}" y1="{oy + top}" x2="{x:.1f}" '
                   f'y2="{oy + top + inner_h + 4}" stroke="#ddd"/>')
        out.append(f'<text x="{x:.1f}" y="{oy + top + inner_h + 15}" text-anchor="middle">'
                   f'{tick // 1000}k</text>')
    for fraction in (0, 0.5, 1):
        y = py(y_max * fraction)
        out.append(f'<text x="{ox + left - 4}" y="{y + 4:.1f}" text-anchor="end">'
                   f'{y_max * fraction:g}</text>')
    exact = int(picture[0][2])
    if exact <= x_max:
        x = px(exact)
        out.append(f'<line x1="{x:.1f}" y1="{oy + top}" x2="{x:.1f}" y2="{oy + top + inner_h}" '
                   'stroke="#2a2" stroke-dasharray="2,3"/>')
    for label, (b, m, colour, dash) in series.items():
        points = sorted((int(row[b]), float(row[m])) for row in picture
                        if row[m] != "-" and int(row[b]) >= 0)
        if not points:
            continue
        path = " ".join(f"{px(x):.1f},{py(y):.1f}" for x, y in points)
        dashing = f' stroke-dasharray="{dash}"' if dash else ""
        out.append(f'<polyline points="{path}" fill="none" stroke="{colour}" '
                   f'stroke-width="2"{dashing}/>')
        for x, y in points:
            out.append(f'<circle cx="{px(x):.1f}" cy="{py(y):.1f}" r="3" fill="{colour}"/>')

# The legend in one row under the panels.
ox = left
oy = panel_h * rows_of_panels + 6
legend = [("#1f5fbf", "", "ours: --max-bytes B"),
          ("#d9720b", "6,4", "baseline: convert +dither -colors N, exact compact table"),
          ("#2a2", "2,3", "exact compact table of the picture")]
for colour, dash, text in legend:
    dashing = f' stroke-dasharray="{dash}"' if dash else ""
    out.append(f'<line x1="{ox}" y1="{oy}" x2="{ox + 26}" y2="{oy}" stroke="{colour}" '
               f'stroke-width="2"{dashing}/>')
    out.append(f'<text x="{ox + 32}" y="{oy + 4}">{text}</text>')
    ox += 46 + 6.2 * len(text)
out.append(f'<text x="{left}" y="{oy + 24}">x: bytes of the output, with the budgets 30k, 60k '
           'and 100k; y: mean CIEDE2000 over the pixels that are not the white background</text>')
out.append("</svg>")
with open(sys.argv[2], "w", encoding="utf-8") as svg:
    svg.write("\n".join(out) + "\n")
EOF
echo
echo "Plot written to docs/rate-distortion.svg"

# CPU time: the budget search against one exact compact table of the same picture.
echo
"$benchmark" --benchmark_min_time=0.3 --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true "$work/pictures" >"$work/benchmark.txt" 2>/dev/null
sed -n '/^CPU time of a budget search/,$p' "$work/benchmark.txt"
