#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Quadrino need.
# Only what is missing is installed, so a second run costs one dpkg query.
set -euo pipefail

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
    # WebKit for the fidelity tests: WebKitGTK (libwebkit2gtk-4.1-0) driven from Debian's Python
    gir1.2-webkit2-4.1 python3-gi
    python3-gi-cairo       # hands WebKit's snapshot, a cairo surface, to Python
    libgl1-mesa-dri        # WebKit's web process aborts without an EGL display even when it draws
                           # on the processor (libwebkit2gtk-4.1-0 only recommends it)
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
#   gstreamer1.0-gl, gstreamer1.0-libav, gstreamer1.0-plugins-bad, gstreamer1.0-x (by WebKitGTK
#                           and its GStreamer plugins)   audio and video: the test pages have none
#   xdg-desktop-portal-gtk (by libwebkit2gtk-4.1-0)   file choosers and desktop portals of a session
#   aspell-en, enchant-2 (by WebKitGTK's spell checker)   nothing is typed
#   procps (by bubblewrap)  WebKit's sandbox is not used by the tests (see webkit-snapshot.py)
#   libgdk-pixbuf2.0-bin    the thumbnailer of GdkPixbuf, which WebKit never runs

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if ((EUID != 0)); then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
