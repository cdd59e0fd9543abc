#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later

# Writes the pictures of bench/rate-distortion-report.sh into a folder, as PNG on white: the kinds
# of picture people put into mail where the lossy compact table has to fit a budget. Two wordmarks
# (anti-aliased text in one colour), an application icon, a round badge, a mascot-like logo of
# outlined flat shapes, pixel art scaled x4 and a small photograph-like picture. Everything is
# drawn from fixed shapes, fonts of fonts-urw-base35 and fixed seeds, so every run writes the same
# pixels. Needs ImageMagick and Netpbm.
#
#   bench/write-rate-distortion-pictures.sh FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: write-rate-distortion-pictures.sh FOLDER}
mkdir -p "$out"

magick=/usr/bin/convert
fonts=/usr/share/fonts/opentype/urw-base35
for needed in "$magick" /usr/bin/pnmtopng "$fonts/NimbusSans-Bold.otf" "$fonts/C059-Roman.otf"; do
    if [[ ! -e "$needed" ]]; then
        echo "No $needed: scripts/install-deps.sh installs imagemagick, netpbm and fonts-urw-base35." >&2
        exit 1
    fi
done
# Plain 8-bit RGB without the time stamps ImageMagick would write, so the files are the same too.
# shellcheck disable=SC2054 # the comma belongs to the value of -define
png=(-alpha off -depth 8 -define png:exclude-chunks=date,time +set date:create +set date:modify)

# Wordmark in a sans serif: dark blue letters on white, anti-aliased, 300 x 80.
"$magick" -size 300x80 xc:white -font "$fonts/NimbusSans-Bold.otf" -pointsize 58 \
    -fill '#1f3a93' -gravity center -annotate +0+0 'Quadrino' "${png[@]}" "PNG24:$out/wordmark-sans.png"

# Wordmark in a serif: one deep red, a larger face and two words, 600 x 120.
"$magick" -size 600x120 xc:white -font "$fonts/C059-Roman.otf" -pointsize 76 \
    -fill '#8b1a1a' -gravity center -annotate +0+0 'Hartley & Sons' \
    "${png[@]}" "PNG24:$out/wordmark-serif.png"

# Application icon, 128 x 128: a rounded square filled with a linear gradient, and a white glyph
# casting a soft shadow onto it.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$magick" -size 120x120 gradient:'#5ec8f2-#1d4fa8' \
    \( -size 120x120 xc:none -fill white -draw 'roundrectangle 0,0 119,119 26,26' \) \
    -alpha off -compose CopyOpacity -composite "$work/plate.png"
"$magick" -size 120x120 xc:none -fill white -stroke white -strokewidth 2 \
    -draw 'polygon 60,18 71,47 102,47 77,66 86,96 60,78 34,96 43,66 18,47 49,47' \
    "$work/glyph.png"
"$magick" "$work/glyph.png" \( +clone -background '#0a1e50' -shadow 70x4+3+4 \) +swap \
    -background none -layers merge +repage -crop 120x120+0+0 +repage "$work/glyph-shadow.png"
"$magick" -size 128x128 xc:white "$work/plate.png" -geometry +4+4 -composite \
    "$work/glyph-shadow.png" -geometry +4+4 -composite "${png[@]}" "PNG24:$out/icon.png"

# Round badge, 200 x 200 on white: a disc with a radial gradient, a darker rim and a ring.
"$magick" -size 184x184 radial-gradient:'#ffe082-#e65100' \
    \( -size 184x184 xc:none -fill white -draw 'circle 92,92 92,1' \) \
    -alpha off -compose CopyOpacity -composite "$work/disc.png"
"$magick" -size 200x200 xc:white "$work/disc.png" -geometry +8+8 -composite \
    -fill none -stroke '#7a2e00' -strokewidth 4 -draw 'circle 100,100 100,9' \
    -stroke '#fff3e0' -strokewidth 3 -draw 'circle 100,100 100,26' \
    -stroke none -fill '#7a2e00' -font "$fonts/NimbusSans-Bold.otf" -pointsize 44 \
    -gravity center -annotate +0+0 'TOP' "${png[@]}" "PNG24:$out/badge.png"

# A mascot-like logo, 320 x 240: a bird of flat-coloured shapes with dark outlines before a sun
# with a gradient, on a grass mound with a gradient of its own.
"$magick" -size 150x150 gradient:'#fff59d-#ffb300' \
    \( -size 150x150 xc:none -fill white -draw 'circle 75,75 75,1' \) \
    -alpha off -compose CopyOpacity -composite "$work/sun.png"
"$magick" -size 320x90 gradient:'#9ccc65-#33691e' \
    \( -size 320x90 xc:none -fill white -draw 'ellipse 160,90 170,70 180,360' \) \
    -alpha off -compose CopyOpacity -composite "$work/mound.png"
"$magick" -size 320x240 xc:white "$work/sun.png" -geometry +150+10 -composite \
    "$work/mound.png" -geometry +0+150 -composite \
    -stroke '#1b1b2f' -strokewidth 3 \
    -fill '#e53935' -draw 'ellipse 150,140 70,52 0,360' \
    -fill '#ef9a9a' -draw 'ellipse 158,156 38,28 0,360' \
    -fill '#c62828' -draw 'polygon 92,118 40,96 58,140 96,150' \
    -fill '#e53935' -draw 'circle 205,92 205,50' \
    -fill '#ffca28' -draw 'polygon 244,84 290,96 244,108' \
    -fill white -draw 'circle 212,82 212,66' \
    -fill '#1b1b2f' -draw 'circle 216,83 216,76' \
    -fill '#ffa000' -draw 'polygon 130,186 122,214 140,214' -draw 'polygon 170,186 164,214 182,214' \
    -stroke none -fill white -draw 'circle 219,80 219,78' \
    "${png[@]}" "PNG24:$out/mascot.png"

# Pixel art: a 32 x 32 sprite of eleven flat colours (one letter each below; '.' is white), drawn
# every pixel a 4 x 4 block as a sprite is shown.
sprite=$(
    cat <<'EOF'
................................
...........kkkkkkkkkk...........
.........kkrrrrrrrrrrkk.........
.......kkrrrrrrrrrrrrrrkk.......
......krrrrwwwrrrrrwwwrrrk......
.....krrrrwwwwwrrrwwwwwrrrk.....
....krrrrrwwwwwrrrwwwwwrrrrk....
....krrrrrrwwwrrrrrwwwrrrrrk....
...krrrrrrrrrrrrrrrrrrrrrrrrk...
...krrrwwwrrrrrrrrrrrrrwwwrrk...
...kdrwwwwwrrrrrrrrrrrwwwwwdk...
...kddrwwwrrrrrrrrrrrrrwwwddk...
....kdddrrrrrrrrrrrrrrrrdddk....
....kkdddddddddddddddddddkk.....
.....kkkkkkkkkkkkkkkkkkkkk......
.......ksssssssssssssssk........
......kssssskkssskksssssk.......
......ksssssbkssskbsssssk.......
......ksssssbkssskbsssssk.......
......kssssssssssssssssk........
......ksshssssssssssshssk.......
.......kshhhhhhhhhhhhhsk........
.......kssssssssssssssk.........
........kkkkkkkkkkkkkk..........
......gggggggggggggggggggg......
....ggllllllllllllllllllllgg....
...gllllllyyllllllllyylllllllg..
...glllllyoyylllllllyoylllllg...
....ggllllyyllllllllyyllllgg....
......gggggggggggggggggggg......
........ggggggggggggggggg.......
................................
EOF
)
{
    echo "P3 32 32 255"
    while IFS= read -r row; do
        row=${row:0:32}
        while ((${#row} < 32)); do row+=.; done
        for ((i = 0; i < 32; ++i)); do
            case ${row:i:1} in
                .) echo "255 255 255" ;;
                k) echo "40 24 32" ;;
                r) echo "214 48 49" ;;
                d) echo "150 28 40" ;;
                w) echo "250 240 230" ;;
                s) echo "246 214 178" ;;
                b) echo "32 64 160" ;;
                h) echo "200 120 110" ;;
                g) echo "46 110 52" ;;
                l) echo "110 190 80" ;;
                y) echo "250 220 60" ;;
                o) echo "240 140 30" ;;
            esac
        done
    done <<<"$sprite"
} >"$work/sprite.ppm"
"$magick" "$work/sprite.ppm" -sample 400% "${png[@]}" "PNG24:$out/sprite-x4.png"

# A small photograph-like picture: the benchmarks' noisy gradients at a mail attachment's size.
"$here/write-photograph.sh" 210 138 | pnmtopng >"$out/photograph.png" 2>/dev/null
