#!/usr/bin/env bash
# Runs one Windows program of the build under Wine (CTest's emulator).
# The build folder is CALDER_BUILD_DIR, or found from the program's path.
# Run by hand it uses the build folder's prefix (build/wineprefix) and your
# DISPLAY; under CTest (CALDER_TEST_ENTRY set by the test's registration) the
# entry gets a prefix, wineserver and X server of its own (scripts/test-entry.sh).
set -eu
if [ -z "${CALDER_BUILD_DIR:-}" ]; then
  d=$(cd "$(dirname "$1")" && pwd)
  while [ "$d" != / ] && [ ! -f "$d/CMakeCache.txt" ]; do d=$(dirname "$d"); done
  [ -f "$d/CMakeCache.txt" ] || { echo "wine-run: no build folder above $1" >&2; exit 2; }
  export CALDER_BUILD_DIR="$d"
fi
. "$(dirname "$0")/wine-env.sh"
if [ -n "${CALDER_TEST_ENTRY:-}" ]; then
  . "$(dirname "$0")/test-entry.sh"
  rc=0
  calder_run_entry "$@" || rc=$?
  exit $rc
fi
if [ "${CALDER_FRESH_PREFIX:-0}" = 1 ]; then
  # A prefix made fresh for this one run, with its own warm wineserver that
  # is ended afterwards (together with any service or driver the run left).
  calder_fresh_wine_prefix
  calder_warm_wineserver
  rc=0
  wine "$@" || rc=$?
  wineserver -k >/dev/null 2>&1 || true
  exit $rc
fi
calder_wine_prefix
exec wine "$@"
