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
# prefix/), kept until the entry runs again.
# CALDER_TEST_PARTS splits a GoogleTest program by test suite: a list of
# GoogleTest filters (space-separated; each a ':'-list of suites), each run
# as a part of its own (ENTRY.part1, ...) side by side with the others, and one
# more part for every test that no listed filter names; the entry fails when
# a part fails. Each part's output is printed whole when the part ends, and
# kept in test-runs/ENTRY.partN.txt. A GTEST_FILTER of the entry may
# only leave tests out ("-A.*:B.c").

calder_entry_dir() {
  printf '%s/test-runs/%s' "$CALDER_BUILD_DIR" "$(printf '%s' "$1" | tr -c 'A-Za-z0-9._-' '_')"
}

# calder_isolated TAG COMMAND...: runs the Windows program under Wine as
# described above; returns the program's exit status.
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
  rc=0
  wine "$@" || rc=$?
  # The run's Wine ends, with any program, service or driver it left.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  kill "$xpid" 2>/dev/null || true
  wait "$xpid" 2>/dev/null || true
  return $rc
}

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
  local left=$count rc=0 prc done_parts=()
  for i in "${!pids[@]}"; do done_parts+=(0); done
  while [ "$left" -gt 0 ]; do
    wait -n "${pids[@]}" 2>/dev/null || true
    for i in "${!pids[@]}"; do
      [ "${done_parts[$i]}" = 0 ] || continue
      kill -0 "${pids[$i]}" 2>/dev/null && continue
      prc=0
      wait "${pids[$i]}" || prc=$?
      done_parts[$i]=1
      left=$((left - 1))
      echo "===== $CALDER_TEST_ENTRY.part$((i + 1)) (exit $prc): --gtest_filter=${filters[$i]}"
      cat "${outs[$i]}"
      [ "$prc" = 0 ] || rc=1
    done
  done
  return $rc
}
