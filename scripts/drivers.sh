#!/usr/bin/env bash
# Installs or removes the device stand-in drivers in a Wine prefix of their own
# (the build folder's drivers-prefix, never the build's main prefix).
#   drivers.sh install [N]  copy the control-device driver into system32\drivers
#                        and register it as an auto-start kernel driver, so
#                        that the control device is there at every Wine start;
#                        install the bus whose children are the devices' faces
#                        (a root device, KestinBus.inf); then plug N devices
#                        (default 1; 2 is a second device with the same IDs)
#                        and with them the HID interfaces with short reports
#                        (root devices of their own, see
#                        standins/kestin-device/KestinHidLengths.h); then end
#                        the prefix's Wine once they are all up (as check
#                        waits for them), so that its next start starts with
#                        them
#   drivers.sh plug      plug one more device: its audio face (the device the
#                        control panel's search finds) and its HID interface
#                        (driven by the HID minidriver), both children of the
#                        bus, there at once while Wine runs
#   drivers.sh unplug    unplug every device (both faces; not the interfaces
#                        with short reports)
#   drivers.sh remove    unplug, also the interfaces with short reports, remove
#                        the bus, then stop and delete the driver services and
#                        files
#   drivers.sh status    exit 0 when the control-device driver is registered
#   drivers.sh check     start the prefix's Wine afresh and wait until the
#                        drivers are up (the bus's children started, every
#                        HID interface plugged listed, those with short
#                        reports too, the control device open); fails when
#                        they do not come within a minute or a Wine process
#                        of the prefix crashed meanwhile
# install and check keep the output of Wine's processes (with Wine's backtrace
# of one that crashed, a driver process's too) in drivers-install.log and
# drivers-check.log of the build folder, and fail when one crashed.
# The bus keeps the devices plugged for Wine's next start. Wine starts a root
# device's driver only at its start: the interfaces with short reports come
# with the next Wine start after their plug.
# BUILD_DIR  build folder (default: build). The prefix's wineserver is ended
# after install and remove: an auto-start driver loads at the next Wine start.
# CALDER_DRIVERS_PREFIX  another prefix of the build folder for the drivers
# (the installer's end-to-end run uses build/install-prefix);
# CALDER_FRESH_PREFIX=1 makes it new before install.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
build=$(cd "$build" && pwd)
export CALDER_BUILD_DIR="$build"
export CALDER_WINEPREFIX="${CALDER_DRIVERS_PREFIX:-$build/drivers-prefix}"
. "$root/scripts/wine-env.sh"

service=KestinDevice
key="HKLM\\System\\CurrentControlSet\\Services\\$service"
drivers="$build/payload/kestin-device"
sys="$drivers/KestinDevice.sys"
drivers_win="Z:${drivers//\//\\}"

# The output of Wine's processes: the first wine of a session starts the
# driver processes, which keep its output (a file, not a pipe, which would
# stay open while they run).
# Another prefix than the drivers' own has logs of its own.
log="$build/drivers-${1:-}.log"
case "$WINEPREFIX" in
  "$build/drivers-prefix") ;;
  *) log="$build/drivers-${1:-}-$(basename "$WINEPREFIX").log" ;;
esac
root_device() {
  wine "$drivers/RootDevice.exe" "$@" </dev/null >>"$log" 2>&1
}

# Wine's debugger writes the backtrace of a process that crashed to that
# process's own standard output. A driver process has none (what it prints
# reaches the log through the Linux side only), and neither have the other
# programs Wine starts with a session (the service manager, the device
# manager), so their backtraces went nowhere: during each session drivers.sh
# starts, the prefix's debugger writes it to a file of its own (a file of its
# own, as the debugger does not append to a file others write to), which
# joins the log when the session ends. The setting goes into the prefix's
# saved registry while no Wine runs there, so that it is in place before the
# session's first program starts; between sessions and afterwards the prefix
# has Wine's own debugger, for the tests' own sessions, whose programs have an
# output of their own.
aedebug='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug'
wine_debugger='winedbg --auto %ld %ld'
backtraces="$log.backtraces"
system32='C:\windows\system32'
log_debugger="$system32\cmd.exe /c $system32\winedbg.exe --auto %ld %ld >>\"$(calder_windows_path "$backtraces")\" 2>&1"
# prefix_debugger COMMAND: the debugger of the prefix (both registry views)
# in its saved registry, written while no Wine runs in it.
prefix_debugger() {
  python3 - "$WINEPREFIX/system.reg" "$1" <<'PY' || { echo "drivers.sh: the debugger of $WINEPREFIX could not be set" >&2; exit 1; }
import sys
path, command = sys.argv[1], sys.argv[2]
value = '"Debugger"="' + command.replace("\\", "\\\\").replace('"', '\\"') + '"'
with open(path, encoding="utf-8", errors="surrogateescape") as registry:
    lines = registry.read().split("\n")
section, set_here = False, 0
for i, line in enumerate(lines):
    if line.startswith("["):
        section = line.split("]")[0].endswith("\\\\AeDebug")
    elif section and line.startswith('"Debugger"='):
        lines[i] = value
        set_here += 1
if not set_here:
    sys.exit("no AeDebug key with a Debugger value in " + path)
with open(path, "w", encoding="utf-8", errors="surrogateescape") as registry:
    registry.write("\n".join(lines))
PY
}
# Starts the prefix's Wine (afresh when it runs) with a server that stays
# until end_session ends it: a server that a wine command starts ends the
# session (and the driver processes with it) a few seconds after the last
# program ended, which on a busy machine can come between two commands of
# drivers.sh, so that the next one met a server that was ending, or the
# drivers started again. The session's first program, with its output (and
# so that of the programs Wine starts with it) in the log, shows the debugger
# in place; it ends once Wine has started the prefix's drivers.
# A session whose start lost Wine's own race is started again (at most three
# starts): this Wine's driver process (winedevice.exe) tells the service
# manager it runs before it has made its plug-and-play manager, and the
# service manager then has it load its first driver at once; when that
# driver has a root device (Wine's own USB bus in every prefix, the devices'
# bus here) and the load comes first, the root device is made for a manager
# that is not there yet (IoCreateDevice with no driver, a read at 0x8 in
# ntoskrnl.exe) and the process crashes with all its drivers. Nothing of
# drivers.sh has run in that session yet; the crashed start's output and
# backtrace are kept in $log.restarts.
begin_session() {
  local try start
  for try in 1 2 3; do
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w || true
    rm -f "$backtraces"
    prefix_debugger "$log_debugger"
    start=$(stat -c %s "$log")
    wineserver -p >>"$log" 2>&1 || true
    wine reg query "$aedebug" /v Debugger </dev/null >>"$log" 2>&1 || {
      end_session
      echo "drivers.sh: Wine did not start in $WINEPREFIX (see $log)" >&2
      exit 1
    }
    lost_start_race "$start" || return 0
    end_session_at "$start"
    echo "drivers.sh: Wine's driver process crashed as the session started (Wine's start-up race," \
      "see $log.restarts); start $((try + 1))" >>"$log"
  done
  echo "drivers.sh: three starts of Wine in $WINEPREFIX lost Wine's start-up race (see $log.restarts)" >&2
  exit 1
}
# lost_start_race OFFSET: whether the session's start (the log from OFFSET)
# crashed a driver process in Wine's start-up race (above), by the crash's
# backtrace, waited for (a minute at most) once a crash shows.
lost_start_race() {
  tail -c +$(($1 + 1)) "$log" | grep -q "^wine: Unhandled" || return 1
  local n
  for n in $(seq 600); do
    grep -q "^Modules:" "$backtraces" 2>/dev/null && break
    sleep 0.1
  done
  grep -q "wine_enumerate_root_devices" "$backtraces" 2>/dev/null &&
    grep -q "IoCreateDevice" "$backtraces" 2>/dev/null
}
# end_session_at OFFSET: ends the session whose start lost the race, moving
# its output from OFFSET on and its backtraces from the log to $log.restarts.
end_session_at() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w || true
  prefix_debugger "$wine_debugger"
  {
    echo "=== $(date '+%F %T'): a start of Wine in $WINEPREFIX that lost the race; its output and backtraces:"
    tail -c +$(($1 + 1)) "$log"
    cat "$backtraces" 2>/dev/null
  } >>"$log.restarts"
  truncate -s "$1" "$log"
  rm -f "$backtraces"
}
# Ends the prefix's Wine and gives it its own debugger back; the backtraces of
# the processes that crashed meanwhile go into the log.
end_session() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w || true
  prefix_debugger "$wine_debugger"
  if [ -s "$backtraces" ]; then cat "$backtraces" >>"$log"; fi
  rm -f "$backtraces"
}
# Fails, naming the log and the process that crashed, when a Wine process of
# the prefix crashed.
no_crash() {
  if grep -q "page fault\|Unhandled exception\|^Backtrace:" "$log"; then
    echo "drivers.sh: a Wine process of the prefix crashed (see $log):" >&2
    grep -m 3 "page fault\|Unhandled exception\|^=>" "$log" >&2 || true
    # Wine's debugger marks the process it was called for in its list of them.
    grep -E '^[0-9a-f]{8} \(D\) ' "$log" | sed 's/^/  crashed: /' >&2 || true
    exit 1
  fi
}
# Ends the session and fails with the reason (a crash first, when one came).
fail() {
  end_session
  no_crash
  echo "drivers.sh: $1 (see $log)" >&2
  exit 1
}
target="$WINEPREFIX/drive_c/windows/system32/drivers/$service.sys"
# One value of the control-device driver's service key. A write that fails is
# tried again (twice at most, the value written whole each time): one failed
# once in a clean run's first minutes, beside nine other entries starting,
# and never again alone or under load; what reg said goes to the log.
service_value() {
  local name=$1 try
  shift
  for try in 1 2 3; do
    wine reg add "$key" /v "$name" "$@" /f </dev/null >>"$log" 2>&1 && return 0
    echo "drivers.sh: writing $name failed (try $try of 3)" >>"$log"
    sleep 2
  done
  fail "the value $name of the driver's service key could not be written"
}

case "${1:-}" in
  install)
    count=${2:-1}
    case "$count" in [1-9]) ;; *) echo "drivers.sh: install takes a device count of 1 to 9" >&2; exit 2 ;; esac
    [ -f "$sys" ] || { echo "drivers.sh: $sys is not built" >&2; exit 2; }
    : >"$log"
    rm -f "$log.restarts"
    if [ "${CALDER_FRESH_PREFIX:-0}" = 1 ]; then
      calder_fresh_wine_prefix || exit 1
    else
      calder_wine_prefix || exit 1
    fi
    wineserver -k >/dev/null 2>&1 || true
    cp "$sys" "$target"
    # The INFs' copies keep a driver already there, and the bus installed
    # before starts with the prefix's Wine, before its INF is installed again:
    # the drivers built go in here.
    cp "$drivers/KestinHid.sys" "$drivers/KestinBus.sys" "$drivers/KestinBusHid.sys" \
      "$WINEPREFIX/drive_c/windows/system32/drivers/"
    begin_session
    service_value Type /t REG_DWORD /d 1
    service_value Start /t REG_DWORD /d 2
    service_value ErrorControl /t REG_DWORD /d 1
    # The bus's and the HID minidriver's group too (KestinBus.inf,
    # KestinHid.inf): Wine runs the drivers of one group in one process, where
    # the minidriver calls the model directly.
    service_value Group /d KestinStandIn
    service_value ImagePath /t REG_EXPAND_SZ /d "C:\\windows\\system32\\drivers\\$service.sys"
    # The service manager reads keys written straight into the registry at its
    # next start.
    end_session
    begin_session
    root_device install-bus "$drivers_win" || fail "the devices' bus was not installed"
    root_device unplug || true
    root_device unplug-lengths || true
    for _ in $(seq "$count"); do
      root_device plug "$drivers_win" || fail "the device's root devices were not made"
    done
    root_device plug-lengths "$drivers_win" ||
      fail "the root devices of the HID interfaces with short reports were not made"
    # Wine starts the new root devices' driver meanwhile. A session ended while
    # Wine makes a device's key leaves that key half made, and Wine never
    # starts the device again in this prefix: the session ends once every
    # device plugged is up.
    root_device check || fail "the drivers did not come up after their install"
    end_session
    no_crash
    ;;
  plug)
    : >"$log"
    root_device plug "$drivers_win"
    ;;
  unplug)
    : >"$log"
    root_device unplug
    ;;
  remove)
    [ -d "$WINEPREFIX" ] || exit 0
    : >"$log"
    root_device unplug || true
    root_device unplug-lengths || true
    root_device remove-bus || true
    wine sc stop "$service" >/dev/null 2>&1 || true
    for name in "$service" KestinHid KestinBus KestinBusHid; do
      wine reg delete "HKLM\\System\\CurrentControlSet\\Services\\$name" /f >/dev/null 2>&1 || true
    done
    wineserver -k >/dev/null 2>&1 || true
    rm -f "$target" "$WINEPREFIX/drive_c/windows/system32/drivers/KestinHid.sys" \
      "$WINEPREFIX/drive_c/windows/system32/drivers/KestinBus.sys" \
      "$WINEPREFIX/drive_c/windows/system32/drivers/KestinBusHid.sys"
    ;;
  status)
    [ -f "$target" ] && wine reg query "$key" /v ImagePath >/dev/null 2>&1
    ;;
  check)
    [ -f "$target" ] || { echo "drivers.sh: the drivers are not installed in $WINEPREFIX" >&2; exit 2; }
    : >"$log"
    rm -f "$log.restarts"
    begin_session
    rc=0
    root_device check || rc=$?
    end_session
    no_crash
    case $rc in
      0) ;;
      5) echo "drivers.sh: the devices' bus did not come up" >&2; exit 1 ;;
      *) echo "drivers.sh: the drivers did not come up (RootDevice.exe check: $rc)" >&2; exit 1 ;;
    esac
    ;;
  *)
    echo "usage: drivers.sh install [N]|plug|unplug|remove|status|check" >&2
    exit 2
    ;;
esac
