#!/usr/bin/env bash
# Sets the machine up, builds, and runs Calder against the virtual device.
#   With a display (DISPLAY set): shows Calder until the user closes it.
#   Without one: runs Calder under Xvfb, waits until the main window shows
#   with the device active, saves build/screenshots/calder.png, then ends
#   Calder with the installer's exit broadcast. Exits non-zero, saying why,
#   when Calder does not start, shows an error box or does not end.
# --drivers: the same against the device stand-in drivers instead, with the
#   virtual-device setting off: installs them into the build's drivers-prefix
#   (scripts/drivers.sh install) and runs Calder in that prefix; the headless
#   screenshot is build/screenshots/calder-drivers.png.
# --install: the installer as a new user meets it. A fresh prefix
#   (build/install-prefix) with the device stand-in drivers and one device
#   plugged, the installer's setup folder in it (C:\setup), and Ostrel run
#   with no project variable and no build folder on its path. With a display
#   the wizard shows for you to click through; Finish starts the installed
#   Calder, which stays until you close it. Without one, calderctl drives the
#   wizard (screenshots build/screenshots/install-*.png of each page and of
#   the installed Calder with the device active), then ends Calder with the
#   exit broadcast; non-zero with the reason when a step fails.
#   BUILD_DIR  build folder (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
drivers=0
install=0
case "${1:-}" in
  "") ;;
  --drivers) drivers=1 ;;
  --install) install=1 ;;
  *)
    echo "usage: run.sh [--drivers | --install]" >&2
    exit 2
    ;;
esac
TARGETS=  # the whole build: Calder, its helper and what ships beside it
. "$root/scripts/build.sh"

export CALDER_BUILD_DIR="$build"
export CALDER_ROOT="$root"
if [ $install -eq 1 ]; then
  unset CALDER_VIRTUAL_DEVICE
  BUILD_DIR="$build" bash "$root/scripts/install-prefix.sh" || exit 1
  export CALDER_WINEPREFIX="$build/install-prefix"
  if [ -n "${DISPLAY:-}" ]; then
    . "$root/scripts/wine-env.sh"
    cd "$CALDER_WINEPREFIX/drive_c/setup"
    exec env -u WINEPATH -u CALDER_BUILD_DIR -u CALDER_ROOT -u CALDER_WINEPREFIX wine 'C:\setup\Ostrel.exe'
  fi
  mkdir -p "$build/screenshots"
  rm -f "$build/screenshots"/install-*.png
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    set -u
    . "$CALDER_ROOT/scripts/wine-env.sh"
    calder_warm_wineserver
    shots="Z:${CALDER_BUILD_DIR//\//\\}\\screenshots"
    rc=0
    if wine "$CALDER_BUILD_DIR/tools/calderctl.exe" install "C:\\setup" "$shots" </dev/null; then
      wine "$CALDER_BUILD_DIR/tools/calderctl.exe" exit 120 </dev/null || rc=1
    else
      rc=1
    fi
    wineserver -k || true
    exit $rc
  ' || { echo "run: the install did not end with the installed Calder up with the device" >&2; exit 1; }
  echo "run: installed; the installed Calder came up with the device active and ended;" \
    "screenshots: $build/screenshots/install-*.png"
  exit 0
fi
if [ $drivers -eq 1 ]; then
  unset CALDER_VIRTUAL_DEVICE
  BUILD_DIR="$build" bash "$root/scripts/drivers.sh" install ||
    { echo "run: the device stand-in drivers could not be installed" >&2; exit 1; }
  export CALDER_WINEPREFIX="$build/drivers-prefix"
  shot="$build/screenshots/calder-drivers.png"
else
  export CALDER_VIRTUAL_DEVICE=1
  shot="$build/screenshots/calder.png"
fi

if [ -n "${DISPLAY:-}" ]; then
  . "$root/scripts/wine-env.sh"
  calder_wine_prefix || exit 1
  exec wine "$build/out/Calder.exe"
fi

mkdir -p "$build/screenshots"
rm -f "$shot"
export CALDER_SHOT="$shot"
rc=0
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -u
  . "$CALDER_ROOT/scripts/wine-env.sh"
  calder_wine_prefix || exit 1
  calder_warm_wineserver
  out="$CALDER_BUILD_DIR/out"
  rc=0
  if wine "$CALDER_BUILD_DIR/tools/calderctl.exe" start "$out/Calder.exe" </dev/null; then
    sleep 1  # the first paint
    if ! import -window root "$CALDER_SHOT"; then
      echo "run: the screenshot could not be taken" >&2
      rc=1
    fi
    wine "$CALDER_BUILD_DIR/tools/calderctl.exe" exit 120 </dev/null || rc=1
  else
    rc=1
  fi
  wineserver -k || true
  exit $rc
' || rc=$?
if [ $rc -ne 0 ]; then
  [ $drivers -eq 1 ] &&
    echo "run: Calder did not come up with the device through the stand-in drivers (virtual-device setting off)" >&2
  exit $rc
fi
echo "run: Calder started with the device active and ended; screenshot: $shot"
