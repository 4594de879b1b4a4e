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
# The marks go straight into the saved registry while no Wine runs: a Wine
# command would start the drivers, which delete such keys as they start.
wineserver -k >/dev/null 2>&1 || true
wineserver -w || true
python3 - "$prefix/system.reg" "USB\\\\VID_1D6F&PID_72A4&MI_03\\\\$hid_face" \
  "HID\\\\VID_1D6F&PID_72A4&MI_03\\\\$hid_face" "HID\\\\VID_1D6F&PID_7E02&MI_03\\\\$short" <<'PY'
import sys
path, names = sys.argv[1], sys.argv[2:]
lines = open(path, encoding="utf-8").read().split("\n")
out, marked, pending = [], 0, False
for line in lines:
    if pending and not line.startswith("#"):
        out.append('"Phantom"=dword:00000001')
        marked, pending = marked + 1, False
    out.append(line)
    if line.startswith("[") and any(line.startswith("[System\\\\CurrentControlSet\\\\Enum\\\\" + n + "]") for n in names):
        pending = True
open(path, "w", encoding="utf-8").write("\n".join(out))
PY
marked=$(grep -c '^"Phantom"=dword:00000001' "$prefix/system.reg" || true)
[ "$marked" -ge 3 ] || { echo "half-made-keys: $marked of 3 keys marked" >&2; exit 1; }

rc=0
bash "$root/scripts/drivers.sh" check || rc=$?
bash "$root/scripts/drivers.sh" remove >/dev/null 2>&1 || true
rm -rf "$prefix"
[ $rc -eq 0 ] || exit $rc
echo "half-made-keys: the drivers came up again"
