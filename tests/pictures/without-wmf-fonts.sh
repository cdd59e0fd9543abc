#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later

# Runs a test program with libwmf's fonts out of sight, as on a machine without fonts-urw-base35,
# and tells it so through QUADRINO_WMF_FONTS_HIDDEN. Hiding them takes a private mount namespace,
# which needs root; anyone else skips (exit 77).
set -eu
fonts=/usr/share/fonts/type1/urw-base35
[ "$(id -u)" = 0 ] || exit 77
export QUADRINO_WMF_FONTS_HIDDEN=1
[ -d "$fonts" ] || exec "$@"
empty=$(mktemp -d)
trap 'rmdir "$empty"' EXIT
unshare --mount --propagation private \
    sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' sh "$empty" "$fonts" "$@"
