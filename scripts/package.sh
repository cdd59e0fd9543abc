#!/usr/bin/env bash
# Builds the Debian package quadrino_<version>_amd64.deb: installs what is missing, configures a
# tree of its own (build/package: prefix /usr, Debian's hardening flags, no tests or benchmarks),
# builds what the install rules install and lets CPack pack it. The package is written to the
# folder given as the only argument (default: build/package) and its path printed last.
set -euo pipefail
cd "$(dirname "$0")/.."

output=$(realpath -m "${1:-build/package}")
tree=build/package

if [[ -z "${QUADRINO_PACKAGE_SKIP_DEPS:-}" ]]; then
    scripts/install-deps.sh
fi

# dpkg-buildflags gives the flags Debian builds its own packages with (fortified, stack-protected,
# fully read-only relocations), which lintian looks for.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cxxflags=$(dpkg-buildflags --get CXXFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$tree" -G Ninja "${launcher[@]}" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$cppflags $cxxflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DQUADRINO_BUILD_TESTS=OFF \
    -DQUADRINO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$tree" -j "$(nproc)"

mkdir -p "$output"
(cd "$tree" && cpack -G DEB -B "$output/_cpack" >/dev/null)
package=$(find "$output/_cpack" -maxdepth 1 -name 'quadrino_*_amd64.deb' -print -quit)
[[ -n "$package" ]] || { echo "package.sh: CPack wrote no package" >&2; exit 1; }
mv -f "$package" "$output/"
rm -rf "$output/_cpack"
echo "$output/$(basename "$package")"
