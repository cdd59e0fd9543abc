#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Quadrino need, and the npm
# packages of the paste tests. Only what is missing is installed, so a second run costs one dpkg
# query and one file comparison.
set -euo pipefail
cd "$(dirname "$0")/.."

# Packages are installed without their Recommends, so everything the programs need at run time is
# named here, even where a library only recommends it.
packages=(
    # Build
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-svg-dev libgl-dev
    libemf2svg-dev libuemf-dev libwmf-dev libseccomp-dev
    libfontconfig-dev      # the metafile tests watch fontconfig stay up under Qt
    libpng-dev             # the command line's row-by-row PNG reader
    libtiff-dev            # the command line quiets libtiff, which Qt's TIFF plugin reads with
    # Run time
    qt6-qpa-plugins        # xcb for the desktop, offscreen for the tests; libqt6gui6 only recommends it
    fonts-urw-base35       # libwmf maps every metafile's default font to these; without them it
                           # draws nothing at all, text or not (libwmf-0.2-7 only recommends them)
    fonts-dejavu-core      # the window's font
    qt6-translations-l10n  # the file dialogs' and error box's own texts in the user's language
    qt6-image-formats-plugins  # quadrino-convert's WebP and TIFF readers, loaded by Qt at run time
    fonts-liberation
    # Tests
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth desktop-file-utils
    chromium firefox-esr
    xclip                  # reads the window's clipboard as another program pastes it
    xdotool                # the real Ctrl+V that pastes into the browsers
    nodejs                 # runs puppeteer-core, which drives the browsers for the paste tests
    # The Debian package: icons drawn from the SVG, its checks, dpkg-shlibdeps
    librsvg2-bin appstream lintian dpkg-dev
    # ImageMagick's RLE bitmaps for the tests; for bench/compact-size-report.sh, ImageMagick's
    # built-in pictures, Netpbm's pamtohtmltbl and generators, and the peak memory through GNU time
    imagemagick netpbm time
)

# Recommends of the libraries the programs link or load that are deliberately left out:
#   qt6-gtk-platformtheme   would swap Qt's own file dialogs for GTK ones on GNOME desktops
#   shared-mime-info        Qt Core carries its own copy of the MIME database
#   dbus                    only for talking to a desktop session, which brings its own bus
#   xdg-user-dirs           the file dialogs fall back to the home folder without it
#   libglib2.0-data, libgpg-error-l10n, krb5-locales   translations and data of libraries whose
#                           messages the programs never show
#   libidn2-0 (by libc6), uuid-runtime (by libuuid1)   name lookups and UUID tools: no network and
#                           no UUIDs here

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
# Debian's npm, unless a Node.js that brings its own npm (which conflicts with Debian's) is there.
if ! command -v npm >/dev/null; then
    missing+=(npm)
fi

if ((${#missing[@]} > 0)); then
    echo "Installing missing packages: ${missing[*]}"
    sudo_cmd=()
    if ((EUID != 0)); then
        sudo_cmd=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -q
    "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The paste tests' browser driver, exactly as the lockfile pins it. npm ci starts from nothing each
# time, so it runs only when the lockfile differs from the one last installed.
paste_tests=tests/paste
if ! cmp -s "$paste_tests/package-lock.json" "$paste_tests/node_modules/.installed-lock.json"; then
    echo "Installing the paste tests' npm packages"
    (cd "$paste_tests" && npm ci --no-audit --no-fund --ignore-scripts)
    cp "$paste_tests/package-lock.json" "$paste_tests/node_modules/.installed-lock.json"
fi
