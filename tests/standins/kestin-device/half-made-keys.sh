#!/usr/bin/env bash
# The drivers come up again after a Wine session that ended at once
# (`wineserver -k`) left device keys half made: in a prefix of its own with
# the drivers installed, the keys of the device's HID interface (the bus's
# face and the HID class driver's device on it) and of the HID class driver's
# device on an interface with short reports are marked as Wine marks a key it
# has not finished making ("Phantom"), in a session that then ends at once;
# `drivers.sh check` must then find every interface and the control device.
#   BUILD_DIR  build folder (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${BUILD_DIR:-$root/build}
build=$(cd "$build" && pwd)
prefix="$build/half-made-keys-prefix"
export BUILD_DIR="$build" CALDER_DRIVERS_PREFIX="$prefix"
CALDER_FRESH_PREFIX=1 bash "$root/scripts/drivers.sh" install

export CALDER_BUILD_DIR="$build" CALDER_WINEPREFIX="$prefix"
. "$root/scripts/wine-env.sh"
# The present instances, as the registry Wine saved at the install's end
# names them: the bus's HID face (its USB key) and the root device of an
# interface with short reports.
instance_of() {
  grep -o "^\[System\\\\\\\\CurrentControlSet\\\\\\\\Enum\\\\\\\\$1\\\\\\\\[0-9A-F]*\]" "$prefix/system.reg" |
    sed 's/.*\\\\\([0-9A-F]*\)\]$/\1/' | tail -n 1
}
hid_face=$(instance_of 'USB\\\\VID_1D6F&PID_72A4&MI_03')
short=$(instance_of 'ROOT\\\\VID_1D6F&PID_7E02&MI_03')
[ -n "$hid_face" ] && [ -n "$short" ] || { echo "half-made-keys: the devices' keys are not in $prefix" >&2; exit 1; }
enum='HKLM\System\CurrentControlSet\Enum'
keys=("$enum\\USB\\VID_1D6F&PID_72A4&MI_03\\$hid_face" "$enum\\HID\\VID_1D6F&PID_72A4&MI_03\\$hid_face"
      "$enum\\HID\\VID_1D6F&PID_7E02&MI_03\\$short")
for key in "${keys[@]}"; do
  wine reg add "$key" /v Phantom /t REG_DWORD /d 1 /f </dev/null >/dev/null 2>&1 ||
    { echo "half-made-keys: $key could not be marked" >&2; exit 1; }
done
wineserver -k >/dev/null 2>&1 || true
wineserver -w || true
marked=$(grep -c '^"Phantom"=dword:00000001' "$prefix/system.reg" || true)
[ "$marked" -ge 3 ] || { echo "half-made-keys: $marked of 3 keys marked" >&2; exit 1; }

rc=0
bash "$root/scripts/drivers.sh" check || rc=$?
bash "$root/scripts/drivers.sh" remove >/dev/null 2>&1 || true
rm -rf "$prefix"
exit $rc
