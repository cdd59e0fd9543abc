#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later

# The programs as unpacked from the package (dpkg-deb -x into a temporary root) run: both answer
# --version, quadrino-convert converts the packaged 16 x 16 icon, and the window comes up on Qt's
# offscreen platform, with and without a picture to open, and stays up until it is closed.
set -euo pipefail
package=$1
version=$2

work=$(mktemp -d)
window=
cleanup() {
    [[ -z "$window" ]] || kill "$window" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
root=$work/root
dpkg-deb --extract "$package" "$root"
export XDG_RUNTIME_DIR=$work

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# --version needs no display.
without_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
[[ "$("${without_display[@]}" "$root/usr/bin/quadrino" --version)" == "quadrino $version" ]] ||
    fail "quadrino --version: $("${without_display[@]}" "$root/usr/bin/quadrino" --version 2>&1)"
"$root/usr/bin/quadrino-convert" --version | grep -q "$version" ||
    fail "quadrino-convert --version: $("$root/usr/bin/quadrino-convert" --version 2>&1)"

icon=$root/usr/share/icons/hicolor/16x16/apps/org.quadrino.Quadrino.png
if "$root/usr/bin/quadrino-convert" "$icon" -o "$work/icon.html" 2>"$work/convert.err"; then
    rows=$(grep -o '<tr' "$work/icon.html" | wc -l)
    ((rows == 16)) || fail "the 16 x 16 icon converted to $rows rows"
else
    fail "quadrino-convert on the packaged icon: $(cat "$work/convert.err")"
fi

# The window runs until it is closed, so it is given a while and then ended; it must not have
# left by itself, and Qt must not have complained about a missing plugin or library.
printf 'BM' >"$work/damaged.bmp"
export QT_QPA_PLATFORM=offscreen
for argument in "" "$work/damaged.bmp"; do
    "$root/usr/bin/quadrino" ${argument:+"$argument"} >"$work/window.out" 2>"$work/window.err" &
    window=$!
    sleep 3
    if kill -0 "$window" 2>/dev/null; then
        kill "$window"
        wait "$window" 2>/dev/null || true
    else
        wait "$window" && status=0 || status=$?
        fail "quadrino ${argument:-without a file} left with status $status: $(cat "$work/window.err")"
    fi
    window=
    if grep -Ei 'could not|cannot load|failed to|error while loading' "$work/window.err"; then
        fail "quadrino ${argument:-without a file} complained"
    fi
done

((failures == 0)) || exit 1
echo "the unpacked programs run"
