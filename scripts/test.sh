#!/usr/bin/env bash
# Sets the machine up, configures, builds and runs every test under Wine and Xvfb;
# a full run (no arguments, no TARGETS) where the 64-bit build was tested also
# builds and checks the shipped 32-bit programs (scripts/check32.sh, no Wine),
# in the background while the tests run (its log: $BUILD_DIR/check32.log), and
# then starts Calder from the program folder as shipped through
# scripts/run.sh, headless.
# Exits non-zero on any failure. Extra arguments go to ctest (for example -R config).
#   BUILD_DIR  build folder (default: build)     TARGETS  build only these targets
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/build.sh"

full=0
if [ $# -eq 0 ] && [ -z "${TARGETS:-}" ]; then full=1; fi

# The 64-bit programs are tested because Wine cannot start the shipped 32-bit
# ones here: those are built and checked without running them, at a lower
# priority than the tests, in a process group of their own that is ended if
# this script stops early.
check32_pid=
check32_log="$build/check32.log"
if [ $full -eq 1 ] && [ "$CALDER_ARCH" = x86_64 ]; then
  rm -f "$check32_log"
  BUILD_DIR="$build" setsid -w nice -n 10 bash "$root/scripts/check32.sh" >"$check32_log" 2>&1 </dev/null &
  check32_pid=$!
  trap 'kill -- -"$check32_pid" 2>/dev/null || true' EXIT
fi

export CALDER_BUILD_DIR="$build"
export CALDER_ROOT="$root"
rc=0
# One X server and one warm wineserver for the whole run.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  . "$CALDER_ROOT/scripts/wine-env.sh"
  calder_wine_prefix || exit 1
  calder_warm_wineserver
  cd "$CALDER_BUILD_DIR"
  rc=0
  ctest --output-on-failure --no-tests=error "$@" || rc=$?
  wineserver -k || true
  exit $rc
' ctest "$@" || rc=$?

if [ $full -eq 1 ] && [ $rc -eq 0 ]; then
  BUILD_DIR="$build" env -u DISPLAY bash "$root/scripts/run.sh" || rc=$?
fi

if [ -n "$check32_pid" ]; then
  check32_rc=0
  wait "$check32_pid" || check32_rc=$?
  trap - EXIT
  if [ $check32_rc -eq 0 ]; then
    tail -n 1 "$check32_log"
  else
    tail -n 40 "$check32_log" >&2
    echo "test: the 32-bit check failed (exit $check32_rc); its whole log: $check32_log" >&2
    rc=1
  fi
fi
exit $rc
