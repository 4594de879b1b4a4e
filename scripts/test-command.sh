#!/usr/bin/env bash
# test-command.sh CLOSING COMMAND...: runs a CTest entry that is no Windows
# program (a shell or Python check) and passes it, as a test program's run
# (scripts/test-entry.sh), only when it says so itself: it exits 0, its last
# line of output matches CLOSING (an extended regular expression, such as
# "^8 passed, 0 failed$" for a script of 8 cases) and no Wine process of its
# output crashed. Its output is shown as it comes, then the verdict.
set -u
closing=$1
shift
. "$(dirname "$0")/test-entry.sh"
output=$(mktemp -d)/output.txt
trap 'rm -rf "$(dirname "$output")"' EXIT
rc=0
calder_kept_run "$output" "$@" || rc=$?
calder_kept_end
calder_verdict "${CALDER_TEST_ENTRY:-$(basename "${!#}")}" "$rc" "$output" --closing "$closing"
