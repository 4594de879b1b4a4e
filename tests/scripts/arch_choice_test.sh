#!/usr/bin/env bash
# The build scripts' choice of architecture for a build folder
# (scripts/configure.sh): a folder configured by hand keeps its own
# architecture and CMake options when CALDER_ARCH is unset, whatever the
# machine's own default; a folder whose architecture cannot run here is
# refused, with the way to choose; CALDER_ARCH, when given, wins.
# Runs without Wine or a compiler: the machine's Wine and CMake are stood in for.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/configure.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0 passed=0

# Stand-ins: whether Wine's 32-bit loader starts here, and CMake (records that
# it was called; a fresh configure writes a new cache).
wine32=yes
calder_wine_runs_32bit() { [ "$wine32" = yes ]; }
cmake() { echo "cmake $*" >>"$scratch/cmake.calls"; }

# A folder configured by hand for ARCH, with a compiler launcher.
folder() {
  local dir="$scratch/$1"
  mkdir -p "$dir"
  printf 'CMAKE_CXX_COMPILER_LAUNCHER:STRING=ccache\nCMAKE_TOOLCHAIN_FILE:FILEPATH=%s/cmake/mingw-%s.cmake\n' \
    "$root" "$2" >"$dir/CMakeCache.txt"
  : >"$dir/build.ninja"
  echo "$dir"
}

# check NAME MACHINE_RUNS_32BIT GIVEN_ARCH FOLDER_ARCH EXPECTED_ARCH|refused
check() {
  local name=$1 dir got status=0 err
  wine32=$2
  dir=$(folder "$name" "$4")
  rm -f "$scratch/cmake.calls"
  err=$( (
    if [ "$3" = - ]; then unset CALDER_ARCH; else CALDER_ARCH=$3; fi
    calder_choose_arch "$dir" || exit $?
    calder_configure "$dir" "$root/cmake/mingw-$CALDER_ARCH.cmake" 2>/dev/null
    echo "$CALDER_ARCH" >"$scratch/arch"
  ) 2>&1) || status=$?
  if [ "$5" = refused ]; then
    if [ $status -ne 0 ] && grep -q 'CALDER_ARCH=x86_64' <<<"$err" && [ ! -f "$scratch/cmake.calls" ] &&
      grep -q ccache "$dir/CMakeCache.txt"; then
      passed=$((passed + 1))
    else
      echo "FAILED $name: expected a refusal naming CALDER_ARCH=x86_64, the folder untouched (exit $status: $err)"
      failures=$((failures + 1))
    fi
    return
  fi
  got=$(cat "$scratch/arch" 2>/dev/null)
  rm -f "$scratch/arch"
  local kept=no
  grep -q ccache "$dir/CMakeCache.txt" 2>/dev/null && kept=yes
  local want_kept=yes
  [ "$4" = "$5" ] || want_kept=no
  if [ $status -eq 0 ] && [ "$got" = "$5" ] && [ "$kept" = "$want_kept" ]; then
    passed=$((passed + 1))
  else
    echo "FAILED $name: expected $5 (folder's options kept: $want_kept), got '${got}' (kept: $kept, exit $status: $err)"
    failures=$((failures + 1))
  fi
}

#     name                               runs 32-bit  CALDER_ARCH  folder  expected
check x86_64_folder_where_both_run       yes          -            x86_64  x86_64
check i686_folder_where_both_run         yes          -            i686    i686
check x86_64_folder_where_only_64_runs   no           -            x86_64  x86_64
check i686_folder_where_only_64_runs     no           -            i686    refused
check chosen_arch_wins                   yes          i686         x86_64  i686
check chosen_x86_64_on_i686_folder       no           x86_64       i686    x86_64

# A new folder: the machine's default.
for case in "yes i686" "no x86_64"; do
  set -- $case
  wine32=$1
  got=$( (unset CALDER_ARCH; calder_choose_arch "$scratch/new-$1" 2>/dev/null && echo "$CALDER_ARCH") )
  if [ "$got" = "$2" ]; then passed=$((passed + 1)); else
    echo "FAILED new folder (runs 32-bit: $1): expected $2, got '$got'"; failures=$((failures + 1)); fi
done

echo "$passed passed, $failures failed"
[ $failures -eq 0 ]
