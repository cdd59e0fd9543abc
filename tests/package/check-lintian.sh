#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later

# lintian on the package: no error and no warning. Tags at the levels below (info, pedantic)
# are printed for the record but do not fail the check.
set -euo pipefail
package=$1
output=$(lintian --allow-root --display-level '>=info' --fail-on error,warning "$package") && status=0 || status=$?
echo "$output"
exit $status
