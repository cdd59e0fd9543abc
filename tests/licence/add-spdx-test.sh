#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later

# add-spdx-test.sh SCRIPT: runs scripts/add-spdx.sh in a scratch repository holding one file of
# each kind, including a copy of the script itself, and checks where each line went, that files
# which already name a licence or cannot hold a comment are left alone, that modes are kept and
# that a second run changes nothing.
set -euo pipefail
script=$1

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

repo=$(mktemp -d)
trap 'rm -rf "$repo"' EXIT
cd "$repo"
git init -q .
mkdir -p scripts window src
cp "$script" scripts/add-spdx.sh

printf '#pragma once\n\nint f();\n' >src/a.h
printf '// Why this file exists.\nint f() { return 1; }\n' >src/a.cpp
printf '#!/usr/bin/env bash\n# Does a thing.\necho hi\n' >src/run.sh
chmod 755 src/run.sh
printf '#!/usr/bin/env python3\n# -*- coding: utf-8 -*-\n"""Docstring."""\n' >src/tool.py
printf '<?php\n// Washes.\necho 1;\n' >src/wash.php
printf '.TH X 1\n.SH NAME\nx\n' >src/x.1
printf '<?xml version="1.0"?>\n<component/>\n' >window/org.quadrino.Quadrino.metainfo.xml.in
printf 'cmake_minimum_required(VERSION 3.25)\n' >CMakeLists.txt
printf '#!/usr/bin/env bash\nexit 0\n' >src/no-extension
printf '{ "a": 1 }\n' >src/data.json
printf '// SPDX-License-Identifier: MIT\nint g();\n' >src/done.h
git add -A

if scripts/add-spdx.sh --check >/dev/null 2>&1; then
    fail "--check passed on files without a line"
fi
scripts/add-spdx.sh >/dev/null 2>&1 || fail "the first run failed"

gpl='SPDX-License-Identifier: GPL-2.0-or-later'
# FILE LINE TEXT: line LINE of FILE must be TEXT exactly.
expect_line() {
    local actual
    actual=$(sed -n "$2p" "$1")
    [[ "$actual" == "$3" ]] || fail "$1 line $2 is '$actual', expected '$3'"
}
expect_line src/a.h 1 "// $gpl"
expect_line src/a.h 2 ""
expect_line src/a.h 3 "#pragma once"
expect_line src/a.cpp 1 "// $gpl"
expect_line src/a.cpp 3 "// Why this file exists."
expect_line src/run.sh 1 "#!/usr/bin/env bash"
expect_line src/run.sh 2 "# $gpl"
expect_line src/tool.py 2 "# -*- coding: utf-8 -*-"
expect_line src/tool.py 3 "# $gpl"
expect_line src/wash.php 1 "<?php"
expect_line src/wash.php 2 "// $gpl"
# In a man page a blank line would be output: the comment goes straight before the first request.
expect_line src/x.1 1 ".\\\" $gpl"
expect_line src/x.1 2 ".TH X 1"
expect_line window/org.quadrino.Quadrino.metainfo.xml.in 2 \
    "<!-- SPDX-License-Identifier: CC0-1.0 -->"
expect_line CMakeLists.txt 1 "# $gpl"
expect_line src/no-extension 2 "# $gpl"
expect_line scripts/add-spdx.sh 2 "# $gpl"
[[ -x src/run.sh ]] || fail "src/run.sh lost its executable mode"
git diff --quiet -- src/data.json src/done.h || fail "a file that needs no line was changed"
bash -n scripts/add-spdx.sh || fail "the script no longer parses after editing itself"

git add -A
git -c user.name=test -c user.email=test@localhost -c commit.gpgsign=false commit -q -m first
scripts/add-spdx.sh >/dev/null 2>&1 || fail "the second run failed"
git diff --quiet || fail "the second run changed: $(git diff --stat | tail -n 1)"
scripts/add-spdx.sh --check >/dev/null 2>&1 || fail "--check failed after the lines were added"

((failures == 0)) || exit 1
echo "SPDX lines where each kind of file wants them"
