#!/usr/bin/env bash
# Makes the build's install-prefix a new user's machine for the installer:
# a fresh prefix with the device stand-in drivers and one device plugged
# (scripts/drivers.sh), ".msu" files opened by Windows' update installer
# (wusa.exe) as on Windows, and the installer's setup folder C:\setup
# (Ostrel.exe and what ships beside it, from the program folder). Used by
# run.sh --install and by the installer's end-to-end test.
#   BUILD_DIR  build folder (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
build=$(cd "$build" && pwd)
prefix="$build/install-prefix"
CALDER_DRIVERS_PREFIX="$prefix" CALDER_FRESH_PREFIX=1 BUILD_DIR="$build" bash "$root/scripts/drivers.sh" install ||
  { echo "install-prefix: the device stand-in drivers could not be installed" >&2; exit 1; }

export CALDER_BUILD_DIR="$build"
export CALDER_WINEPREFIX="$prefix"
. "$root/scripts/wine-env.sh"
# Each key is written and checked: under a heavy load a fresh prefix's first
# programs can fail to start, so a failed write is tried once more with its
# messages shown, and a second failure ends the script saying which key.
reg_add() {
  wine reg add "$@" >/dev/null 2>&1 && return 0
  wine reg add "$@" >/dev/null || { echo "install-prefix: the registry key $1 could not be written" >&2; exit 1; }
}
reg_add 'HKCR\.msu' /ve /d Microsoft.Update.Msu /f
reg_add 'HKCR\Microsoft.Update.Msu\shell\open\command' /ve /d 'C:\windows\system32\wusa.exe "%1"' /f
wineserver -k >/dev/null 2>&1 || true
wineserver -w || true

# A new user's own folders: the user folders Wine links to the home folder
# (shared by every prefix of the build) become plain, empty folders, so that
# nothing an earlier run put on the desktop is there to begin with.
for link in "$prefix"/drive_c/users/*/*; do
  if [ -L "$link" ]; then rm -f "$link" && mkdir -p "$link"; fi
done

setup="$prefix/drive_c/setup"
rm -rf "$setup"
mkdir -p "$setup"
# What ships beside the installer: installer/SetupFolder.txt, one name a line.
(cd "$build/out" && xargs -d '\n' cp -r -t "$setup/" < "$root/installer/SetupFolder.txt")
