#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later

# The package holds exactly the files of the expected list, with their modes and owners; folders
# are left out, as dpkg makes them.
set -euo pipefail
package=$1
expected=$2

actual=$(dpkg-deb --contents "$package" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort)
wanted=$(grep -v '^#' "$expected" | grep -v '^$' | sort)
if [[ "$actual" != "$wanted" ]]; then
    echo "The package's files differ from $expected (< expected, > packaged):"
    diff <(echo "$wanted") <(echo "$actual") || true
    exit 1
fi
echo "$(wc -l <<<"$actual") files as expected"
