#!/usr/bin/env bash
# Under Wine a program's first window starts the prefix's desktop and waits
# only 10 s for it: on a busy machine the program is then left with no display
# for the rest of its life, its windows never made. With a display, the
# scripts' warm start of the prefix's server starts the desktop and waits for
# it with a limit of their own (scripts/wine-env.sh). Here the X server is held
# (stopped) for 20 s from before that warm start; a small program started
# right after it then makes a window, which must be made.
#   CALDER_BUILD_DIR  build folder (default: build)
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${CALDER_BUILD_DIR:-$root/build}" && pwd)
probe="$build/tests/verdict_probe.exe"
[ -f "$probe" ] || { echo "desktop_test: $probe is not built"; exit 1; }
export CALDER_BUILD_DIR="$build"
. "$root/scripts/wine-env.sh"
scratch=$(mktemp -d "$build/desktop-test.XXXXXX")
export WINEPREFIX="$scratch/prefix" HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/xdg"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
xpid=
finish() {
  if [ -n "$xpid" ]; then kill -CONT "$xpid" 2>/dev/null; fi
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  if [ -n "$xpid" ]; then kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null; fi
  rm -rf "$scratch"
}
trap finish EXIT
calder_wine_prefix || { echo "desktop_test: no prefix"; exit 1; }

: >"$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" </dev/null >/dev/null 2>&1 &
xpid=$!
for n in $(seq 600); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "desktop_test: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$scratch/display")"

kill -STOP "$xpid"
(
  calder_warm_wineserver
  CALDER_PROBE=window wine "$probe" --gtest_filter=ProbeSecond.Misbehaves --gtest_color=no </dev/null
) >"$scratch/output.txt" 2>&1 &
run=$!
sleep 20
kill -CONT "$xpid"
wait "$run"
if grep -q '^\[  PASSED  \] 1 test' "$scratch/output.txt"; then
  echo "1 passed, 0 failed"
else
  echo "FAILED: with the display held 20 s while the prefix's server was warmed, the program made no window:"
  sed 's/^/    /' "$scratch/output.txt"
  echo "0 passed, 1 failed"
  exit 1
fi
