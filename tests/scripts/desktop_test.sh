#!/usr/bin/env bash
# Under Wine a program's first window starts the prefix's desktop and waits
# only 10 s for it: on a busy machine the program is then left with no display
# for the rest of its life, its windows never made. With a display, the
# scripts' warm start of the prefix's server starts the desktop and waits for
# it with a limit of their own (scripts/wine-env.sh). Two cases, each followed
# by a small program that must be able to make a window:
#   held     the X server held (stopped) for 20 s from before the warm start;
#   stalled  the first desktop process stops for good before it can show its
#            window (as one sat for minutes on a busy machine): the warm start
#            has to end it and start another.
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
end_prefix() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  calder_end_desktop_process
}
finish() {
  if [ -n "$xpid" ]; then kill -CONT "$xpid" 2>/dev/null; fi
  if [ -s "$scratch/stalled/pid" ]; then kill -KILL "$(cat "$scratch/stalled/pid")" 2>/dev/null; fi
  end_prefix
  if [ -n "$xpid" ]; then kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null; fi
  rm -rf "$scratch"
}
trap finish EXIT
calder_wine_prefix || { echo "desktop_test: no prefix"; exit 1; }
end_prefix

: >"$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" </dev/null >/dev/null 2>&1 &
xpid=$!
for n in $(seq 600); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "desktop_test: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$scratch/display")"

# Warms the prefix's server in the background, then makes a window.
warm_then_window() {
  (
    calder_warm_wineserver
    CALDER_PROBE=window wine "$probe" --gtest_filter=ProbeSecond.Misbehaves --gtest_color=no </dev/null
  ) >"$scratch/output.txt" 2>&1 &
  run=$!
}

passed=0 failed=0
verdict() {  # case, what was done
  wait "$run"
  # A desktop the warm start gave up on would be started by the program's own
  # first window, with Wine's 10 s: the warm start itself must have brought it.
  if grep -q '^\[  PASSED  \] 1 test' "$scratch/output.txt" &&
    ! grep -q 'desktop did not come up' "$scratch/output.txt"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED ($1): with $2, the desktop did not come up in time for the program's window:"
    sed 's/^/    /' "$scratch/output.txt"
  fi
  end_prefix
}

kill -STOP "$xpid"
warm_then_window
sleep 20
kill -CONT "$xpid"
verdict held "the display held 20 s while the prefix's server was warmed"

# The first desktop process stalls at its start: a "wine" found first on the
# path stops itself (for good) when it is the first to start the desktop.
mkdir "$scratch/stall"
cat >"$scratch/stall/wine" <<STALL
#!/bin/sh
if [ "\$1 \$2" = "explorer /desktop" ] && mkdir "$scratch/stalled" 2>/dev/null; then
  echo \$\$ >"$scratch/stalled/pid"
  kill -STOP \$\$
fi
exec "$(command -v wine)" "\$@"
STALL
chmod +x "$scratch/stall/wine"
PATH="$scratch/stall:$PATH" CALDER_DESKTOP_WAIT=150 warm_then_window
verdict stalled "the first desktop process stalled before it showed its window"
if [ ! -s "$scratch/stalled/pid" ]; then
  failed=$((failed + 1))
  echo "FAILED (stalled): the desktop was never started through the path's wine, so nothing stalled"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
