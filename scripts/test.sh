#!/usr/bin/env bash
# Sets the machine up, configures, builds and runs every test under Wine and Xvfb;
# a full run (no arguments, no TARGETS) then starts Calder from the program
# folder as shipped through scripts/run.sh, headless.
# Exits non-zero on any failure. Extra arguments go to ctest (for example -R config).
#   BUILD_DIR  build folder (default: build)     TARGETS  build only these targets
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/build.sh"

export CALDER_BUILD_DIR="$build"
export CALDER_ROOT="$root"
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
' ctest "$@"

if [ $# -eq 0 ] && [ -z "${TARGETS:-}" ]; then
  BUILD_DIR="$build" env -u DISPLAY bash "$root/scripts/run.sh"
fi
