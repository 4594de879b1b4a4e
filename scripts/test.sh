#!/usr/bin/env bash
# Sets the machine up, configures, builds and runs every test under Wine and
# Xvfb, the test entries side by side (ctest -j), each with a Wine prefix,
# wineserver and X server of its own (scripts/test-entry.sh); entries that
# share a prefix or a file are kept apart by their CTest registration.
# A full run (no arguments, no TARGETS) also
#  - where the 64-bit build was tested: builds and checks the shipped 32-bit
#    programs (scripts/check32.sh, no Wine), in the background while the tests
#    run (its log: $BUILD_DIR/check32.log);
#  - where the 32-bit build was tested: builds the 64-bit programs into a
#    folder of their own and runs what differs between the two builds
#    (scripts/test64.sh), in the background while the tests run (its log:
#    $BUILD_DIR/test64.log);
#  - starts Calder from the program folder as shipped through
#    scripts/run.sh, headless, beside the tests (its output follows theirs).
# Exits non-zero on any failure. Extra arguments go to ctest (for example -R config).
#   BUILD_DIR  build folder (default: build)     TARGETS  build only these targets
#   CALDER_TEST_JOBS  test processes at once (default: twice the cores, at least 4, at most 16)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/build.sh"

full=0
if [ $# -eq 0 ] && [ -z "${TARGETS:-}" ]; then full=1; fi

# The other build, in a process group of its own at a lower priority than the
# tests (the tests wait on Wine more than they use the CPU), ended if this
# script stops early. Where the 64-bit programs are tested, Wine cannot start
# the shipped 32-bit ones: those are built and checked without running them.
# Where the 32-bit ones are tested, the 64-bit ones are built and their
# installer and start-up tested as well.
other_pid=
other_name=
if [ $full -eq 1 ]; then
  if [ "$CALDER_ARCH" = x86_64 ]; then
    other_name=check32
    other_script=check32.sh
  else
    other_name=test64
    other_script=test64.sh
  fi
  other_log="$build/$other_name.log"
  rm -f "$other_log"
  BUILD_DIR="$build" setsid -w nice -n 10 bash "$root/scripts/$other_script" >"$other_log" 2>&1 </dev/null &
  other_pid=$!
  trap 'kill -- -"$other_pid" 2>/dev/null || true' EXIT
fi

# The headless start of Calder (in the build's own prefix, which no test
# entry uses) beside the tests; its output follows theirs.
run_pid=
run_log="$build/run.log"
if [ $full -eq 1 ]; then
  BUILD_DIR="$build" CALDER_BUILT=1 env -u DISPLAY bash "$root/scripts/run.sh" >"$run_log" 2>&1 </dev/null &
  run_pid=$!
fi

rc=0
bash "$root/scripts/ctest-parallel.sh" "$build" "$@" || rc=$?

if [ -n "$run_pid" ]; then
  run_rc=0
  wait "$run_pid" || run_rc=$?
  cat "$run_log"
  [ $run_rc -eq 0 ] || rc=1
fi

if [ -n "$other_pid" ]; then
  other_rc=0
  wait "$other_pid" || other_rc=$?
  trap - EXIT
  if [ $other_rc -eq 0 ]; then
    tail -n 1 "$other_log"
  else
    tail -n 40 "$other_log" >&2
    echo "test: $other_script failed (exit $other_rc); its whole log: $other_log" >&2
    rc=1
  fi
fi
exit $rc
