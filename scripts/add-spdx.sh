#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later

# Puts an SPDX-License-Identifier line at the top of every tracked source file that lacks one, in
# the comment form of the file's kind: after a shebang (and Python's coding line), after PHP's
# opening tag, an XML declaration or an HTML doctype. A file that already names its licence in its
# first lines is left alone, so a second run changes nothing.
#
#   scripts/add-spdx.sh          add the lines, then list the files it changed
#   scripts/add-spdx.sh --check  list the files that lack one; exit 1 if any does
#
# Files that cannot carry a comment (JSON, pictures, the fuzzers' inputs, the package's changelog)
# and the documents get their licence from package/copyright, which names one for every file.
set -euo pipefail
cd "$(dirname "$0")/.."

check_only=false
case "${1:-}" in
"") ;;
--check) check_only=true ;;
*)
    echo "usage: scripts/add-spdx.sh [--check]" >&2
    exit 2
    ;;
esac

# The licence of each file, as package/copyright gives it.
licence_of() {
    case "$1" in
    window/org.quadrino.Quadrino.metainfo.xml.in) echo CC0-1.0 ;;
    *) echo GPL-2.0-or-later ;;
    esac
}

# Prints the comment's opening and closing, tab-separated, for files that take one.
comment_of() {
    local file=$1 first
    case "$file" in
    *.cpp | *.h | *.mjs | *.js | *.php) printf '//\t\n' ;;
    *.css) printf '/*\t */\n' ;;
    CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh | *.py | *.dict | *.supp | *.desktop)
        printf '#\t\n'
        ;;
    *.[1-8]) printf '%s\t\n' '.\"' ;;
    *.xml | *.xml.in | *.html) printf '<!--\t -->\n' ;;
    *)
        [[ -f "$file" ]] || return 0
        IFS= read -r first <"$file" || true
        case "$first" in
        '#!'*node*) printf '//\t\n' ;;
        '#!'*) printf '#\t\n' ;;
        esac
        ;;
    esac
}

# Inserts LINE into FILE after the lines that must stay first. A blank line separates it from
# the code or comment that follows, except in man pages (where a blank line is output) and XML.
insert_line() {
    local file=$1 line=$2 separate=$3
    local temporary
    temporary=$(mktemp)
    # Through the environment, as awk -v would turn the man page's \" into a quote.
    SPDX_LINE=$line SPDX_SEPARATE=$separate awk '
        function emit() {
            print ENVIRON["SPDX_LINE"]
            if (ENVIRON["SPDX_SEPARATE"] == "yes" && !($0 ~ /^[[:space:]]*$/)) print ""
            done = 1
        }
        done { print; next }
        # A shebang, the PHP opening tag, an XML declaration or an HTML doctype (a page must
        # start with it), then the Python coding line.
        NR == 1 && (/^#!/ || /^<\?php/ || /^<\?xml/ || /^<!(doctype|DOCTYPE)/ || /^#.*coding[:=]/) { kept = 1; print; next }
        NR == 2 && kept && /^#.*coding[:=]/ { print; next }
        { emit(); print }
        END { if (!done) print ENVIRON["SPDX_LINE"] }
    ' "$file" >"$temporary"
    # Written back through the same inode, so that the mode (scripts stay executable) is kept.
    cat "$temporary" >"$file"
    rm -f "$temporary"
}

# All in one function, called and left on one line: the script edits itself too, and bash would
# otherwise go on reading it from an offset that no longer matches.
main() {
    local missing=() changed=() file comment opening closing separate
    while IFS= read -r -d '' file; do
        [[ -f "$file" && ! -L "$file" ]] || continue
        comment=$(comment_of "$file")
        [[ -n "$comment" ]] || continue
        [[ "$(head -n 5 "$file")" != *SPDX-License-Identifier:* ]] || continue
        missing+=("$file")
        $check_only && continue
        opening=${comment%%$'\t'*}
        closing=${comment#*$'\t'}
        separate=yes
        [[ "$opening" == '//' || "$opening" == '#' ]] || separate=no
        insert_line "$file" "$opening SPDX-License-Identifier: $(licence_of "$file")$closing" "$separate"
        changed+=("$file")
    done < <(git ls-files -z)

    if $check_only; then
        ((${#missing[@]} == 0)) && exit 0
        printf '%s\n' "${missing[@]}"
        echo "add-spdx.sh: ${#missing[@]} files lack an SPDX-License-Identifier line" >&2
        exit 1
    fi
    ((${#changed[@]} == 0)) || printf '%s\n' "${changed[@]}"
    echo "add-spdx.sh: ${#changed[@]} files given an SPDX-License-Identifier line" >&2
}
main; exit
