#!/usr/bin/env bash
# ctest-parallel.sh BUILD_FOLDER [CTEST_ARGS...]: runs the folder's test
# entries side by side (ctest -j), each with a Wine prefix, wineserver and X
# server of its own (scripts/test-entry.sh). Makes the folder's template prefix
# first (Wine's first start in it: about 15 s, silent), and afterwards ends the
# wineserver of any entry that CTest stopped at its time-out.
#   CALDER_TEST_JOBS  test processes at once, ctest -j (default: twice the cores, at least 4, at
#                     most 16); an entry split into N parts counts as N
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export CALDER_BUILD_DIR
CALDER_BUILD_DIR=$(cd "$1" && pwd)
shift
export CALDER_ROOT="$root"
jobs=${CALDER_TEST_JOBS:-}
if [ -z "$jobs" ]; then
  jobs=$(($(nproc) * 2))
  [ "$jobs" -ge 4 ] || jobs=4
  [ "$jobs" -le 16 ] || jobs=16
fi
(
  unset DISPLAY
  . "$root/scripts/wine-env.sh"
  export WINEPREFIX="$calder_wine_template"
  calder_prefix_ready "$WINEPREFIX" ||
    echo "test: Wine makes the template prefix of $CALDER_BUILD_DIR (about 15 s, once)"
  calder_wine_prefix
) || exit 1

rc=0
(cd "$CALDER_BUILD_DIR" && env -u DISPLAY ctest --output-on-failure --no-tests=error -j "$jobs" "$@" </dev/null) ||
  rc=$?

# A wineserver that an entry stopped at its time-out left behind.
for prefix in "$CALDER_BUILD_DIR"/test-runs/*/prefix; do
  [ -d "$prefix" ] || continue
  WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
done
exit $rc
