#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later

# Builds the Debian package quadrino_<version>_amd64.deb: installs what is missing, configures the
# package preset's tree (build/package: prefix /usr, no tests or benchmarks) with Debian's
# hardening flags, builds what the install rules install and lets CPack pack it. The package is
# written to the folder given as the only argument (default: build/package) and its path printed
# last.
set -euo pipefail
cd "$(dirname "$0")/.."

output=$(realpath -m "${1:-build/package}")

if [[ -z "${QUADRINO_PACKAGE_SKIP_DEPS:-}" ]]; then
    scripts/install-deps.sh
fi

# dpkg-buildflags gives the flags Debian builds its own packages with (fortified, stack-protected,
# fully read-only relocations), which lintian looks for; the package preset reads them from the
# environment.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake --preset package "${launcher[@]}" >/dev/null
cmake --build --preset package -j "$(nproc)"

mkdir -p "$output"
cpack --preset package -B "$output/_cpack" >/dev/null
package=$(find "$output/_cpack" -maxdepth 1 -name 'quadrino_*_amd64.deb' -print -quit)
[[ -n "$package" ]] || { echo "package.sh: CPack wrote no package" >&2; exit 1; }
mv -f "$package" "$output/"
rm -rf "$output/_cpack"
echo "$output/$(basename "$package")"
