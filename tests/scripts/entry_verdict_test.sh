#!/usr/bin/env bash
# A test run passes only when the test program says so itself
# (scripts/test-entry.sh): the small GoogleTest program verdict_probe, run as
# CTest runs an entry (scripts/wine-run.sh with CALDER_TEST_ENTRY), whole and
# in three parts (CALDER_TEST_PARTS), with a GTEST_FILTER that leaves a test
# out. A program that crashes mid-run, ends with status 0 before its summary
# or runs fewer tests than its filter selects fails the entry, whatever its
# exit status, and a crash's entry shows Wine's report of it; a run that
# prints nothing says what of its Wine and X server still ran after it; a failed test or
# a crash is said again at the end of the entry's output; the sound program,
# which skips a test itself and has a disabled one, passes.
#   CALDER_BUILD_DIR  build folder (default: build)
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${CALDER_BUILD_DIR:-$root/build}" && pwd)
probe="$build/tests/verdict_probe.exe"
[ -f "$probe" ] || { echo "entry_verdict_test: $probe is not built"; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# case PROBE LAYOUT EXPECTED [TEXT...]: the entry of the probe's behaviour
# PROBE, whole, in parts or judged as a program that is no GoogleTest one
# (closing: by its last line, GoogleTest's own closing line), passes or fails
# as EXPECTED, its output holding each extended regular expression TEXT (one
# written "tail:ERE" within the output's last 40 lines: what went wrong said
# again at the end, where a log cut in its middle still shows it). The
# cases run side by side (each entry has a prefix and X server of its own);
# each leaves its verdict in $out/NAME.verdict.
case_() {
  run_case "$@" &
}
run_case() {
  local probe_mode=$1 layout=$2 expected=$3 name="$1.$2" rc=0 got text missing=""
  shift 3
  local parts= closing=
  [ "$layout" = parts ] && parts="ProbeFirst.* ProbeSecond.*"
  [ "$layout" = closing ] && closing='^  YOU HAVE 1 DISABLED TEST$'
  CALDER_BUILD_DIR="$build" CALDER_TEST_ENTRY="scripts_entry_verdict.$name" CALDER_PROBE="$probe_mode" \
    CALDER_TEST_PARTS="$parts" CALDER_TEST_CLOSING="$closing" GTEST_FILTER=-ProbeFirst.Compares \
    bash "$root/scripts/wine-run.sh" "$probe" --gtest_color=no >"$out/$name.txt" 2>&1 </dev/null || rc=$?
  if [ $rc -eq 0 ]; then got=pass; else got=fail; fi
  for text in "$@"; do
    case "$text" in
      tail:*) tail -n 40 "$out/$name.txt" | grep -Eq -- "${text#tail:}" || missing="$missing /$text/" ;;
      *) grep -Eq -- "$text" "$out/$name.txt" || missing="$missing /$text/" ;;
    esac
  done
  if [ "$got" = "$expected" ] && [ -z "$missing" ]; then
    echo passed >"$out/$name.verdict"
  else
    {
      echo "FAILED $name: expected the entry to $expected, it did $got (exit $rc)${missing:+; its output lacks$missing}:"
      sed 's/^/    /' "$out/$name.txt"
    } >"$out/$name.verdict"
  fi
}

# The verdict's own words (scripts/gtest_verdict.py) for the run or the part
# that went wrong.
ended_early='FAILED: no report of the run: the program ended before its summary'
#     probe  layout  entry  its output holds
case_ sound  whole   pass   'passed: 5 of 5 tests selected ran \(1 skipped, 1 disabled\), none failed'
case_ sound  parts   pass   'part1 passed: 1 of 1 tests' 'part2 passed: 2 of 2 tests' \
                            'part3 passed: 2 of 2 tests selected ran \(1 skipped, 1 disabled\)'
case_ crash  whole   fail   "$ended_early" 'tail:^wine: Unhandled page fault' \
                            'tail:running when a process crashed' "tail:$ended_early"
case_ crash  parts   fail   "part2 $ended_early" '^wine: Unhandled page fault' 'part1 passed' 'part3 passed' \
                            'tail:^----- scripts_entry_verdict.crash.parts.part2: what failed' \
                            'tail:^wine: Unhandled page fault' "tail:part2 $ended_early"
case_ fail   whole   fail   'FAILED: 5 of 5 tests selected ran .*, 1 failed: ProbeSecond.Misbehaves' "tail:the probe's own failure" \
                            'tail:^\[  FAILED  \] ProbeSecond.Misbehaves'
case_ fail   parts   fail   'part1 passed' 'part3 passed' "tail:the probe's own failure" \
                            'tail:^----- scripts_entry_verdict.fail.parts.part2: what failed' 'tail:part2 FAILED'
case_ exit   whole   fail   "$ended_early"
case_ exit   parts   fail   "part2 $ended_early" 'part1 passed' 'part3 passed'
case_ quiet  whole   fail   "$ended_early" 'the program printed nothing' \
                            "right after the program ended: the X server running; Wine's server running; the desktop's window shown"
case_ fewer  whole   fail   'FAILED: 4 of 5 tests selected ran .*: not run ProbeThird.Last'
case_ fewer  parts   fail   'part3 FAILED: 1 of 2 tests selected ran .*: not run ProbeThird.Last' 'part1 passed' \
                            'part2 passed'
case_ sound  closing pass   'passed:   YOU HAVE 1 DISABLED TEST$'
case_ exit   closing fail   'FAILED: its last line is not its closing line'

wait
passed=0 failures=0
for verdict in "$out"/*.verdict; do
  if [ "$(cat "$verdict")" = passed ]; then
    passed=$((passed + 1))
  else
    cat "$verdict"
    failures=$((failures + 1))
  fi
done
echo "$passed passed, $failures failed"
[ $failures -eq 0 ]
