#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later

# The package's name, version and control fields, its file name, the dependencies dpkg-shlibdeps
# found for the linked libraries and the run-time packages named beside them, the changelog's
# latest entry, and one maintainer in the control file, the changelog and the copyright file.
set -euo pipefail
package=$1
version=$2
shift 2
# The remaining arguments: packages that must be among the dependencies.

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
field() { dpkg-deb --field "$package" "$1"; }
expect_field() {
    local actual
    actual=$(field "$1")
    [[ "$actual" == "$2" ]] || fail "$1 is '$actual', expected '$2'"
}

[[ "$(basename "$package")" == "quadrino_${version}_amd64.deb" ]] ||
    fail "file name $(basename "$package")"
expect_field Package quadrino
expect_field Version "$version"
expect_field Architecture amd64
expect_field Section graphics
expect_field Priority optional
expect_field Recommends qt6-translations-l10n
[[ "$(field Description | head -n 1)" == "picture to HTML table converter" ]] ||
    fail "summary is '$(field Description | head -n 1)'"

# Depends as a list of package names, versions and alternatives aside.
depends=$(field Depends | tr ',|' '\n\n' | sed -e 's/(.*)//' -e 's/[[:space:]]//g' | sort -u)
for name in "$@"; do
    grep -qx "$name" <<<"$depends" || fail "Depends lacks $name: $(field Depends)"
done
# dpkg-shlibdeps gives every library package a minimum version.
field Depends | grep -q 'libc6 (>= ' || fail "Depends has no versioned libc6: $(field Depends)"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb --extract "$package" "$root"
latest=$(zcat "$root/usr/share/doc/quadrino/changelog.gz" | head -n 1)
[[ "$latest" == "quadrino ($version) "* ]] || fail "the changelog starts with '$latest'"

# One maintainer throughout: the control field, the signature of the changelog's latest entry and
# the copyright file's contact name the same person, with an address.
maintainer=$(field Maintainer)
[[ "$maintainer" =~ ^[^\<\>]+\ \<[^@\<\>\ ]+@[^@\<\>\ ]+\>$ ]] ||
    fail "Maintainer '$maintainer' is not a name and an address"
signer=$(zcat "$root/usr/share/doc/quadrino/changelog.gz" | sed -n 's/^ -- \(.*>\)  .*/\1/p' | head -n 1)
[[ "$signer" == "$maintainer" ]] || fail "the changelog is signed by '$signer', not '$maintainer'"
contact=$(sed -n 's/^Upstream-Contact: //p' "$root/usr/share/doc/quadrino/copyright")
[[ "$contact" == "$maintainer" ]] || fail "the copyright file's contact is '$contact'"

((failures == 0)) || exit 1
echo "fields as expected"
