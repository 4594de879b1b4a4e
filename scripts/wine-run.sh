#!/usr/bin/env bash
# Runs one Windows program of the build under Wine (CTest's emulator).
# The build folder is CALDER_BUILD_DIR, or found from the program's path.
set -eu
if [ -z "${CALDER_BUILD_DIR:-}" ]; then
  d=$(cd "$(dirname "$1")" && pwd)
  while [ "$d" != / ] && [ ! -f "$d/CMakeCache.txt" ]; do d=$(dirname "$d"); done
  [ -f "$d/CMakeCache.txt" ] || { echo "wine-run: no build folder above $1" >&2; exit 2; }
  export CALDER_BUILD_DIR="$d"
fi
. "$(dirname "$0")/wine-env.sh"
calder_wine_prefix
exec wine "$@"
