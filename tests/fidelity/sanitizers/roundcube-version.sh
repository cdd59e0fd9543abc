# SPDX-License-Identifier: GPL-2.0-or-later

# The Roundcube that the sanitiser runs: Debian 12's roundcube-core, unpacked rather than installed
# (installing it sets up a web server and a database). Read by scripts/install-deps.sh, which
# unpacks it, and by sanitize, which runs it.
roundcube_version=1.6.5+dfsg-1+deb12u14

# The folder under the source tree's .cache/ that holds one unpacked version.
roundcube_root() {
    echo "$1/.cache/roundcube/$roundcube_version"
}
