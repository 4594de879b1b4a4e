# Sourced by the run and test scripts: the Wine environment that belongs to one build folder.
# Needs CALDER_BUILD_DIR (absolute). Never touches the user's own ~/.wine or home.
# CALDER_WINEPREFIX (absolute) picks another prefix of the build folder, such
# as the installer tests' own.
: "${CALDER_BUILD_DIR:?}"
export WINEPREFIX="${CALDER_WINEPREFIX:-$CALDER_BUILD_DIR/wineprefix}"
export WINEARCH=win64
# Wine's own debug output off, but for its reports on the machine's set-up
# (no X server, no driver, the desktop's process not started), which say why
# a program got no window or ended.
export WINEDEBUG="${WINEDEBUG:--all,err+winediag}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME="$CALDER_BUILD_DIR/home"
export XDG_RUNTIME_DIR="$CALDER_BUILD_DIR/xdg"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
# calder_windows_path PATH: the Windows path (drive Z:) of an absolute host path.
calder_windows_path() {
  printf 'Z:%s' "${1//\//\\}"
}
out_win=$(calder_windows_path "$CALDER_BUILD_DIR/out")
export WINEPATH="$out_win"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The 64-bit build (made where Wine's 32-bit loader cannot start; see
# scripts/build.sh) runs with Wine's 64-bit loader: Debian's wine and wineboot
# commands always go through the 32-bit one, so these two are replaced.
if grep -q '^CMAKE_TOOLCHAIN_FILE:.*mingw-x86_64' "$CALDER_BUILD_DIR/CMakeCache.txt" 2>/dev/null; then
  calder_wine64_bin="$CALDER_BUILD_DIR/wine64-bin"
  if [ ! -x "$calder_wine64_bin/wineboot" ]; then
    mkdir -p "$calder_wine64_bin"
    printf '#!/bin/sh\nexec /usr/lib/wine/wine64 "$@"\n' >"$calder_wine64_bin/wine"
    printf '#!/bin/sh\nexec /usr/lib/wine/wine64 wineboot "$@"\n' >"$calder_wine64_bin/wineboot"
    chmod +x "$calder_wine64_bin/wine" "$calder_wine64_bin/wineboot"
  fi
  case ":$PATH:" in *":$calder_wine64_bin:"*) ;; *) export PATH="$calder_wine64_bin:$PATH" ;; esac
  export WINELOADER=/usr/lib/wine/wine64
fi

# Every prefix of the build folder is a copy of one template prefix,
# $CALDER_BUILD_DIR/wine-template, which Wine makes once (about 12-15 s;
# nothing is printed meanwhile) and which nothing runs in afterwards: a copy
# takes a fraction of a second (Wine's own program files are hard links to
# the template's, everything else, registry included, is copied). The
# template is made again when Wine's setup file is newer than it (Wine was
# updated), as Wine itself would update the prefix.
# The template has: quiet audio, a virtual desktop so that windows show and
# hide at once under Xvfb, no crash dialog (a program that crashes ends at
# once, with Wine's backtrace of it on the console; the dialog would wait for
# a click that never comes under Xvfb), and the symbol font that Wine draws
# the caption buttons with: this Wine's 64-bit loader does not find the fonts
# in its own data folder (/usr/share/wine/fonts, from fonts-wine), so without
# a copy in the prefix's font folder a caption's close button shows as the
# letter "r". A prefix made before the last of these settings is made again
# (the marker's name says which settings it has).
calder_prefix_marker=.calder-ready-3
calder_wine_template="$CALDER_BUILD_DIR/wine-template"
calder_prefix_ready() {
  [ -f "$1/$calder_prefix_marker" ] && ! [ /usr/share/wine/wine.inf -nt "$1/$calder_prefix_marker" ]
}
calder_wine_prefix() {
  calder_prefix_ready "$WINEPREFIX" && return 0
  # A 32-bit build needs Wine's 32-bit loader, which some kernels (and some
  # virtual machines) refuse to start.
  if [ -z "${calder_wine64_bin:-}" ] && [ -x /usr/lib/wine/wine ] && ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
    echo "wine: /usr/lib/wine/wine does not start: this machine does not run 32-bit Linux programs," \
      "and Wine needs them for this build's 32-bit programs (build the 64-bit ones: CALDER_ARCH=x86_64)" >&2
    return 1
  fi
  calder_make_template || return 1
  [ "$WINEPREFIX" = "$calder_wine_template" ] && return 0
  (
    flock 9
    calder_prefix_ready "$WINEPREFIX" && exit 0
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    calder_copy_prefix "$calder_wine_template" "$WINEPREFIX"
  ) 9>"$WINEPREFIX.lock" || { echo "wine: the prefix $WINEPREFIX could not be made" >&2; return 1; }
}

calder_make_template() {
  (
    flock 9
    calder_prefix_ready "$calder_wine_template" && exit 0
    export WINEPREFIX="$calder_wine_template"
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    calder_wine_setup reg add 'HKCU\Software\Wine\Drivers' /v Audio /d '' /f &&
      calder_wine_setup reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f &&
      calder_wine_setup reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f &&
      calder_wine_setup reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f || exit 1
    wineserver -w || true
    # The user's folders that Wine links to the home folder become plain
    # folders, so that every prefix copied from here has its own.
    for link in "$WINEPREFIX"/drive_c/users/*/*; do
      if [ -L "$link" ]; then rm -f "$link" && mkdir -p "$link"; fi
    done
    touch "$WINEPREFIX/$calder_prefix_marker"
  ) 9>"$calder_wine_template.lock" || { echo "wine: the template prefix $calder_wine_template could not be made" >&2; return 1; }
}

# calder_copy_prefix FROM TO: TO becomes a copy of the prefix FROM (no Wine
# may run in either). Wine's program files (.dll, .exe, .sys, .drv, .nls,
# which no program of ours writes) are hard links; everything else,
# the registry and the .ini files included, is copied. On another file
# system than the template's, everything is copied.
calder_copy_prefix() {
  local from=$1 to=$2
  rm -rf "$to"
  if cp -al "$from" "$to" 2>/dev/null; then
    (cd "$from" && find . -type f ! \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.sys' -o -iname '*.drv' \
      -o -iname '*.nls' \) -print0 | xargs -0 -r cp -a --parents --remove-destination -t "$to")
  else
    rm -rf "$to"
    cp -a "$from" "$to"
  fi
}

# Runs one Wine command of the prefix's setup. On a busy machine a command can
# meet the prefix's Wine server while it ends (the one wineboot started, still
# saving the registry): a command that fails is tried again once that server
# has ended, and the third failure is told.
calder_wine_setup() {
  local try
  for try in 1 2 3; do
    wine "$@" </dev/null >/dev/null 2>&1 && return 0
    wineserver -w || true
  done
  echo "wine: 'wine $*' failed three times while making the prefix $WINEPREFIX" >&2
  return 1
}

# Starts the prefix's wineserver so that it stays when idle, then Wine's
# background processes. Debian's wineserver command adds -p0 (end at once when
# idle), and a server that any wine command starts is such a one: the
# persistent server must come first, before any wine command (with it a
# trivial program starts in about 0.15 s, without it in 1.3-1.6 s). The
# background processes keep the output of the wine that started them, so that
# one writes to /dev/null (a pipe reader would never finish). End it with
# `wineserver -k`.
# With a display, the prefix's desktop (Wine's explorer, the virtual desktop
# of the template) is started here too and waited for: a program's first
# window otherwise starts it and waits only 10 s for it, and on a busy machine
# the program is then left without a display for the rest of its life (Wine:
# "The explorer process failed to start"; its windows are never made). The
# desktop shows as an X window named "<name> - Wine desktop".
calder_warm_wineserver() {
  wineserver -p || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  [ -n "${DISPLAY:-}" ] && calder_start_desktop
  return 0
}

# Starts the prefix's desktop and waits up to CALDER_DESKTOP_WAIT seconds
# (300) for it; says so when it did not come up. The desktop's process is
# started again whenever it ended without its window showing (it can crash as
# it starts on a busy machine, or end with a desktop closed at once), and
# ended and started again when it has not shown its window within 30 s (at
# load 25-30 one sat for 15 minutes waiting on Wine's server; the next one
# came up at once).
calder_start_desktop() {
  local limit=${CALDER_DESKTOP_WAIT:-300} desktop= started=$SECONDS begin=$SECONDS
  while [ $((SECONDS - begin)) -lt "$limit" ]; do
    xwininfo -root -children 2>/dev/null | grep -q ' - Wine desktop"' && return 0
    if [ -n "$desktop" ] && [ $((SECONDS - started)) -ge 30 ]; then
      calder_end_desktop_process
      kill -KILL "$desktop" 2>/dev/null
      wait "$desktop" 2>/dev/null
      desktop=
    fi
    if [ -z "$desktop" ] || ! kill -0 "$desktop" 2>/dev/null; then
      wine explorer /desktop </dev/null >/dev/null 2>&1 &
      desktop=$!
      started=$SECONDS
    fi
    sleep 0.1
  done
  echo "wine: the prefix's desktop did not come up within $limit s (display $DISPLAY)" >&2
  return 1
}

# calder_prefix_pids [PATTERN]: the processes of this prefix (their
# environment names it) whose command line the pattern (grep) matches
# (default: all).
calder_prefix_pids() {
  local f p
  for f in $(grep -lzxF "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null); do
    p=${f#/proc/}
    p=${p%/environ}
    [ -z "${1:-}" ] || tr '\0' ' ' 2>/dev/null <"/proc/$p/cmdline" | grep -q -- "$1" || continue
    echo "$p"
  done
  return 0
}

# Ends the desktop's process of this prefix (Wine's explorer.exe /desktop),
# whatever state it is in.
calder_end_desktop_process() {
  local p
  for p in $(calder_prefix_pids 'explorer.exe /desktop'); do kill -KILL "$p" 2>/dev/null; done
  return 0
}

# What of this prefix's Wine runs, on one line: its server, the desktop's
# window (on DISPLAY) and the programs (Windows names, without folders).
calder_prefix_state() {
  local p line server=ended programs=()
  for p in $(calder_prefix_pids); do
    line=$(tr '\0' ' ' 2>/dev/null <"/proc/$p/cmdline") || continue
    case "$line" in
      */wineserver*) server=running ;;
      [A-Za-z]:\\*) line=${line%%.exe*}; programs+=("${line##*\\}.exe") ;;
    esac
  done
  local desktop="no desktop window"
  xwininfo -root -children 2>/dev/null | grep -q ' - Wine desktop"' && desktop="the desktop's window shown"
  echo "Wine's server $server; $desktop; programs running: ${programs[*]:-none}"
}

# Removes the prefix (after ending its wineserver) and makes it again.
# The old server is waited for: one that still ends (saving the registry into
# the prefix) while the new prefix is made can take its commands.
calder_fresh_wine_prefix() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
  calder_wine_prefix
}
