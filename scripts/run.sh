#!/usr/bin/env bash
# Sets the machine up, builds, and runs Calder against the virtual device.
#   With a display (DISPLAY set): shows Calder until the user closes it.
#   Without one: runs Calder under Xvfb, waits until the main window shows
#   with the device active, saves build/screenshots/calder.png, then ends
#   Calder with the installer's exit broadcast. Exits non-zero, saying why,
#   when Calder does not start, shows an error box or does not end.
#   BUILD_DIR  build folder (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
TARGETS=  # the whole build: Calder, its helper and what ships beside it
. "$root/scripts/build.sh"

export CALDER_BUILD_DIR="$build"
export CALDER_ROOT="$root"
export CALDER_VIRTUAL_DEVICE=1

if [ -n "${DISPLAY:-}" ]; then
  . "$root/scripts/wine-env.sh"
  calder_wine_prefix
  exec wine "$build/out/Calder.exe"
fi

mkdir -p "$build/screenshots"
rm -f "$build/screenshots/calder.png"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -u
  . "$CALDER_ROOT/scripts/wine-env.sh"
  calder_wine_prefix
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  wineserver -p
  out="$CALDER_BUILD_DIR/out"
  rc=0
  if wine "$CALDER_BUILD_DIR/tools/calderctl.exe" start "$out/Calder.exe" </dev/null; then
    sleep 1  # the first paint
    if ! import -window root "$CALDER_BUILD_DIR/screenshots/calder.png"; then
      echo "run: the screenshot could not be taken" >&2
      rc=1
    fi
    wine "$CALDER_BUILD_DIR/tools/calderctl.exe" exit 20 </dev/null || rc=1
  else
    rc=1
  fi
  wineserver -k || true
  exit $rc
'
echo "run: Calder started with the device active and ended; screenshot: $build/screenshots/calder.png"
