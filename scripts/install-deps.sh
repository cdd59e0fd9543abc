#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later

# Installs the Debian 12 packages that building, running and testing Quadrino need, the two
# webmail sanitisers the fidelity tests pass fragments through, and the paste tests' browser
# driver. Only what is missing is installed, so a second run costs one dpkg query and a few file
# checks.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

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
                           # draws nothing at all, text or not (libwmf-0.2-7 only recommends them);
                           # bench/write-rate-distortion-pictures.sh draws its wordmarks with them
    fonts-dejavu-core      # the window's font
    qt6-translations-l10n  # the file dialogs' and error box's own texts in the user's language
    qt6-image-formats-plugins  # quadrino-convert's WebP and TIFF readers, loaded by Qt at run time
    fonts-liberation
    # Tests, and the layout check of .ci/run
    libgtest-dev libgmock-dev libbenchmark-dev clang-format
    xvfb xauth desktop-file-utils
    chromium firefox-esr
    xclip                  # reads the window's clipboard as another program pastes it
    xdotool                # the real Ctrl+V that pastes into the browsers
    nodejs                 # runs puppeteer-core (the paste tests' driver) and DOMPurify
    # WebKit for the fidelity tests: WebKitGTK (libwebkit2gtk-4.1-0) driven from Debian's Python
    gir1.2-webkit2-4.1 python3-gi
    python3-gi-cairo       # hands WebKit's snapshot, a cairo surface, to Python
    libgl1-mesa-dri        # WebKit's web process aborts without an EGL display even when it draws
                           # on the processor (libwebkit2gtk-4.1-0 only recommends it)
    # The Debian package: icons drawn from the SVG, its checks, dpkg-shlibdeps
    librsvg2-bin appstream lintian dpkg-dev
    # ImageMagick's RLE bitmaps for the tests; for bench/compact-size-report.sh, ImageMagick's
    # built-in pictures, Netpbm's pamtohtmltbl and generators, and the peak memory through GNU time;
    # for bench/rate-distortion-report.sh, the pictures it draws and ImageMagick's colour reduction
    imagemagick netpbm time
    # Webmail sanitisers for the fidelity tests: Roundcube's washtml runs on PHP with the HTML5
    # parser Roundcube prefers (without it washtml falls back to DOMDocument and washes
    # differently); DOMPurify runs on Node with jsdom. Roundcube itself is unpacked below.
    php8.2-cli php8.2-xml php8.2-mbstring php-masterminds-html5
    # quadrino.html: the conversions built for the browser with em++ (clang 14, binaryen, lld and
    # node-acorn come as its dependencies; its Recommends, d3 and NumPy, serve other tools)
    emscripten
    webkit2gtk-driver      # WebKitWebDriver, which drives WebKitGTK's MiniBrowser through the page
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

sudo_cmd=()
if ((EUID != 0)); then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
updated=false

if ((${#missing[@]} > 0)); then
    echo "Installing missing packages: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -q
    updated=true
    "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Debian's own nodejs (18) leaves npm to a package of its own; newer builds carry it.
if ! command -v npm >/dev/null; then
    echo "Installing npm"
    [[ $updated == true ]] || "${sudo_cmd[@]}" apt-get update -q
    updated=true
    "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends npm
fi

# Roundcube's washtml, exactly as Debian 12 ships it. The package is unpacked, not installed:
# installing it would configure a web server and a database. Its PHP dependencies that washing
# loads are the packages above.
source "$repo/tests/fidelity/sanitizers/roundcube-version.sh"
roundcube=$(roundcube_root "$repo")
if [[ ! -f "$roundcube/usr/share/roundcube/program/lib/Roundcube/rcube_washtml.php" ]]; then
    echo "Unpacking roundcube-core $roundcube_version into $roundcube"
    download=$(mktemp -d)
    trap 'rm -rf "$download"' EXIT
    # As root, apt would drop to its _apt user, who cannot write the private folder.
    apt_download=(apt-get -q download)
    ((EUID != 0)) || apt_download=(apt-get -q -o APT::Sandbox::User=root download)
    if ! (cd "$download" && "${apt_download[@]}" "roundcube-core=$roundcube_version"); then
        [[ $updated == true ]] || "${sudo_cmd[@]}" apt-get update -q
        updated=true
        if ! (cd "$download" && "${apt_download[@]}" "roundcube-core=$roundcube_version"); then
            # A Debian security update takes the pinned build out of the archive. The same
            # upstream release, as the archive now has it, stands in rather than failing every
            # fresh machine; another release does not.
            candidate=$(apt-cache policy roundcube-core | awk '/Candidate:/ { print $2 }')
            if [[ "$candidate" != "${roundcube_version%%+*}+"* ]]; then
                echo "roundcube-core $roundcube_version is not in the archive, and" \
                    "'$candidate' is another release: update roundcube-version.sh" >&2
                exit 1
            fi
            echo "warning: roundcube-core $roundcube_version is not in the archive;" \
                "unpacking $candidate, the same release, in its place" >&2
            (cd "$download" && "${apt_download[@]}" "roundcube-core=$candidate")
        fi
    fi
    dpkg-deb -x "$download"/roundcube-core_*.deb "$download/root"
    mkdir -p "$(dirname "$roundcube")"
    rm -rf "$roundcube"
    mv "$download/root" "$roundcube"
fi

# The npm packages of the tests, at the versions their lockfiles pin: DOMPurify and jsdom for the
# sanitiser, puppeteer-core for the paste tests' browser driver. npm ci starts from nothing each
# time, so it runs only when a lockfile changed since its last run.
npm_install() {
    local folder=$1 what=$2
    local stamp="$folder/node_modules/.quadrino-lock"
    local lock_sum
    lock_sum=$(sha256sum "$folder/package-lock.json" | cut -d' ' -f1)
    if [[ "$(cat "$stamp" 2>/dev/null || true)" != "$lock_sum" ]]; then
        echo "Installing $what with npm ci"
        (cd "$folder" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
        echo "$lock_sum" >"$stamp"
    fi
}
npm_install "$repo/tests/fidelity/sanitizers" "DOMPurify and jsdom"
npm_install "$repo/tests/paste" "the paste tests' puppeteer-core"
npm_install "$repo/tests/web" "the web page tests' puppeteer-core"
