# Sourced by wine-run.sh (after wine-env.sh) when CTest runs a test entry
# (CALDER_TEST_ENTRY names it): the entry runs with what it needs of its own,
# so that entries run side by side (ctest -j):
#  - a Wine prefix of its own, copied from the build folder's template, or the
#    prefix CALDER_WINEPREFIX names (a fixture's, or made fresh with
#    CALDER_FRESH_PREFIX=1), and its own wineserver, warm during the run and
#    ended after it;
#  - its own X server (Xvfb, 1280x1024x24): window tests move the pointer and
#    take screenshots;
#  - its own HOME and XDG folders;
#  - with CALDER_TEST_OWN_FOLDER=1, a folder of its own for the program (one
#    that writes and clears files beside itself): the programs (.exe) of the
#    program's folder copied to program/, the copy run there as its working
#    folder.
# Everything lies in $CALDER_BUILD_DIR/test-runs/ENTRY/ (the prefix as
# prefix/, the program's output as output.txt), kept until the entry runs
# again.
# A run passes only when the program says so itself, whatever its exit status
# (a program that crashes under Wine can end with status 0):
#  - a GoogleTest program (the default): its XML report (report.xml, which
#    GoogleTest writes when the whole run has ended) names every test that its
#    list for the same filter names (list.xml, --gtest_list_tests), each run
#    (skipped ones count as run) but the disabled ones, and none failed
#    (scripts/gtest_verdict.py);
#  - any other program: CALDER_TEST_CLOSING, set by its registration, is an
#    extended regular expression that its last line of output must match;
# and in both cases it exited 0 and no process of its output crashed (Wine's
# crash report, which stays in the output). A crash, an exit before the
# summary or fewer tests than selected fail the run, with the reason as the
# output's last line.
# CALDER_TEST_PARTS splits a GoogleTest program by test suite: a list of
# GoogleTest filters (space-separated; each a ':'-list of suites), each run
# as a part of its own (ENTRY.part1, ...) side by side with the others, and one
# more part for every test that no listed filter names; the entry fails when
# a part fails (each part is judged as a run of its own, below). Each part's
# output is printed whole when the part ends, and kept in
# test-runs/ENTRY.partN.txt. A failed run's failed tests, crash and verdict
# are said again, in a few lines, at the end of its entry's output
# (scripts/test_recap.py). A GTEST_FILTER of the entry may
# only leave tests out ("-A.*:B.c").

calder_scripts_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

calder_entry_dir() {
  printf '%s/test-runs/%s' "$CALDER_BUILD_DIR" "$(printf '%s' "$1" | tr -c 'A-Za-z0-9._-' '_')"
}

# calder_isolated TAG COMMAND...: runs the Windows program under Wine as
# described above; returns 0 when the run passed, 1 when not.
calder_isolated() {
  local tag=$1 dir xpid display_file n rc
  shift
  dir=$(calder_entry_dir "$tag")
  if [ -d "$dir/prefix" ]; then
    WINEPREFIX="$dir/prefix" wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX="$dir/prefix" wineserver -w >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  mkdir -p "$dir/home" "$dir/xdg"
  chmod 700 "$dir/xdg"
  export HOME="$dir/home" XDG_RUNTIME_DIR="$dir/xdg"
  export XDG_CACHE_HOME="$HOME/.cache" XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
  if [ -z "${CALDER_WINEPREFIX:-}" ]; then
    export WINEPREFIX="$dir/prefix"
    calder_wine_prefix || return 1
  elif [ "${CALDER_FRESH_PREFIX:-0}" = 1 ]; then
    calder_fresh_wine_prefix || return 1
  else
    calder_wine_prefix || return 1
  fi

  if [ "${CALDER_TEST_OWN_FOLDER:-0}" = 1 ]; then
    mkdir -p "$dir/program"
    cp -p "$(dirname "$1")"/*.exe "$dir/program/" || return 1
    set -- "$dir/program/$(basename "$1")" "${@:2}"
    cd "$dir/program" || return 1
  fi

  # Xvfb picks a free display number itself and writes it to the file.
  display_file="$dir/display"
  : >"$display_file"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" </dev/null >"$dir/xvfb.log" 2>&1 &
  xpid=$!
  for n in $(seq 600); do
    [ -s "$display_file" ] && break
    kill -0 "$xpid" 2>/dev/null || break
    sleep 0.1
  done
  if ! [ -s "$display_file" ]; then
    kill "$xpid" 2>/dev/null || true
    echo "test: Xvfb did not start for $tag (its log: $dir/xvfb.log)" >&2
    return 1
  fi
  export DISPLAY=":$(head -n 1 "$display_file")"

  calder_warm_wineserver
  local judged=(--closing "${CALDER_TEST_CLOSING:-}") lrc=0
  if [ -z "${CALDER_TEST_CLOSING:-}" ]; then
    # The tests the filter selects, as the program lists them.
    wine "$@" --gtest_list_tests "--gtest_output=xml:$(calder_windows_path "$dir/list.xml")" \
      </dev/null >"$dir/list.txt" 2>&1 || lrc=$?
    judged=(--gtest "$dir/list.xml" "$dir/report.xml")
    set -- "$@" "--gtest_output=xml:$(calder_windows_path "$dir/report.xml")"
  fi
  # The output is shown as it comes and kept; the run's Wine then ends, with
  # any program, service or driver it left (and so whatever still held the
  # output, a debugger writing a backtrace included).
  rc=0
  calder_kept_run "$dir/output.txt" wine "$@" || rc=$?
  # A run that failed or left no report: what still ran right after it, to
  # tell a program that ended by itself from one whose X server or Wine
  # ended under it.
  local after=
  if [ "$rc" != 0 ] || { [ -z "${CALDER_TEST_CLOSING:-}" ] && ! [ -s "$dir/report.xml" ]; }; then
    after="the X server $(kill -0 "$xpid" 2>/dev/null && echo running || echo ended); $(calder_prefix_state)"
  fi
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  calder_kept_end
  kill "$xpid" 2>/dev/null || true
  wait "$xpid" 2>/dev/null || true
  if [ "${judged[0]}" = --gtest ] && { [ "$lrc" != 0 ] || ! [ -s "$dir/list.xml" ]; }; then
    echo "test: $tag: the program's list of its tests (exit $lrc):"
    cat "$dir/list.txt"
  fi
  local verdict vrc=0
  verdict=$(calder_verdict "$tag" "$rc" "$dir/output.txt" "${judged[@]}") || vrc=$?
  if [ "$vrc" != 0 ] && [ -n "$after" ]; then
    [ -s "$dir/output.txt" ] || echo "test: $tag: the program printed nothing"
    echo "test: $tag: right after the program ended: $after"
    case "$after" in "the X server ended"*)
      echo "test: $tag: the X server's log ($dir/xvfb.log) ends:"
      tail -n 5 "$dir/xvfb.log" ;;
    esac
  fi
  echo "$verdict"
  # A whole entry's failure said again at its end (a part's is said at the
  # end of its entry's output).
  if [ "$vrc" != 0 ] && [ "$tag" = "${CALDER_TEST_ENTRY:-}" ]; then
    python3 "$calder_scripts_dir/test_recap.py" "$tag" "$dir/output.txt" "$verdict"
  fi
  return $vrc
}

# calder_kept_run FILE COMMAND...: runs COMMAND, its output (standard output
# and error) shown as it comes and kept in FILE; returns its exit status. The
# copy goes on while anything holds that output: end what the command left
# running, then call calder_kept_end, which waits for the copy's end.
calder_kept_run() {
  local file=$1 rc=0
  shift
  calder_kept_fifo="$file.fifo"
  rm -f "$calder_kept_fifo"
  mkfifo "$calder_kept_fifo"
  tee "$file" <"$calder_kept_fifo" &
  calder_kept_pid=$!
  "$@" >"$calder_kept_fifo" 2>&1 </dev/null || rc=$?
  return $rc
}
calder_kept_end() {
  wait "$calder_kept_pid" || true
  rm -f "$calder_kept_fifo"
}

# calder_verdict TAG STATUS OUTPUT --gtest LIST_XML REPORT_XML
# calder_verdict TAG STATUS OUTPUT --closing ERE
# Judges a finished run (its exit status and the file of its output) as
# described at the top, prints the verdict as one line and returns 0 when the
# run passed, 1 when not.
calder_verdict() {
  local tag=$1 status=$2 output=$3 how=$4 said crash
  if [ "$how" = --gtest ]; then
    said=$(python3 "$calder_scripts_dir/gtest_verdict.py" "$5" "$6") || {
      echo "test: $tag FAILED: $said (exit $status)"
      return 1
    }
  else
    # A Windows program ends its lines with CR LF.
    said=$(tr -d '\r' <"$output" | grep -v '^[[:space:]]*$' | tail -n 1)
    if [ -z "$5" ] || ! grep -Eq -- "$5" <<<"$said"; then
      echo "test: $tag FAILED: its last line is not its closing line /$5/ (exit $status): ${said:-no output}"
      return 1
    fi
  fi
  crash=$(grep -m 1 -E "$calder_crash_report" "$output" || true)
  if [ -n "$crash" ]; then
    echo "test: $tag FAILED: a process crashed (Wine's report above: $crash); $said (exit $status)"
    return 1
  fi
  if [ "$status" != 0 ]; then
    echo "test: $tag FAILED: exit $status; $said"
    return 1
  fi
  echo "test: $tag passed: $said"
}
# The first line of Wine's report of a process that crashed.
calder_crash_report='^wine: Unhandled|^Unhandled exception:'

# calder_run_entry COMMAND...: the entry, whole or in parts.
calder_run_entry() {
  local parts=${CALDER_TEST_PARTS:-} base=${GTEST_FILTER:-} arg
  if [ -z "$parts" ]; then
    calder_isolated "$CALDER_TEST_ENTRY" "$@"
    return
  fi
  for arg in "$@"; do
    case "$arg" in --gtest_filter=*)
      echo "test: $CALDER_TEST_ENTRY is split into parts: give its filter as GTEST_FILTER" >&2; return 2 ;;
    esac
  done
  case "$base" in "" | -*) ;; *)
    echo "test: $CALDER_TEST_ENTRY is split into parts: its GTEST_FILTER may only leave tests out" >&2; return 2 ;;
  esac
  local filters=() listed="" filter i
  for filter in $parts; do
    filters+=("$filter$base")
    listed="$listed${listed:+:}$filter"
  done
  # The rest: every test no part names, less what the entry leaves out.
  filters+=("*-$listed${base:+:${base#-}}")
  local pids=() outs=() count=${#filters[@]}
  mkdir -p "$CALDER_BUILD_DIR/test-runs"
  echo "test: $CALDER_TEST_ENTRY runs in $count parts side by side (each printed when it ends):"
  for i in "${!filters[@]}"; do
    local tag="$CALDER_TEST_ENTRY.part$((i + 1))"
    echo "  $tag: --gtest_filter=${filters[$i]}"
    outs+=("$(calder_entry_dir "$tag").txt")
    (calder_isolated "$tag" "$@" "--gtest_filter=${filters[$i]}") >"${outs[$i]}" 2>&1 </dev/null &
    pids+=($!)
  done
  # Each part's output as soon as it ends, in the order they end.
  # done_parts: 0 while a part runs, then 2 + its exit status.
  local left=$count rc=0 prc verdict done_parts=()
  for i in "${!pids[@]}"; do done_parts+=(0); done
  while [ "$left" -gt 0 ]; do
    wait -n "${pids[@]}" 2>/dev/null || true
    for i in "${!pids[@]}"; do
      [ "${done_parts[$i]}" = 0 ] || continue
      kill -0 "${pids[$i]}" 2>/dev/null && continue
      prc=0
      wait "${pids[$i]}" || prc=$?
      done_parts[$i]=$((prc + 2))
      left=$((left - 1))
      if [ "$prc" = 0 ]; then verdict=passed; else verdict=FAILED; rc=1; fi
      echo "===== $CALDER_TEST_ENTRY.part$((i + 1)) ($verdict): --gtest_filter=${filters[$i]}"
      cat "${outs[$i]}"
    done
  done
  # What failed, said again at the end: a long entry's failed part can lie
  # far above it.
  for i in "${!pids[@]}"; do
    [ "${done_parts[$i]}" = 2 ] ||
      python3 "$calder_scripts_dir/test_recap.py" "$CALDER_TEST_ENTRY.part$((i + 1))" "${outs[$i]}"
  done
  return $rc
}
