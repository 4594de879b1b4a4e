# Sourced by build.sh and check32.sh (with $root set).
#
# calder_choose_arch BUILD_FOLDER sets CALDER_ARCH, the architecture of the
# programs to build there: i686 (the shipped 32-bit programs) or x86_64.
#  - CALDER_ARCH given: that one (a folder configured for the other starts
#    over, see calder_configure);
#  - else a folder already configured keeps its own architecture (with the
#    options it was configured with); one configured for the 32-bit programs
#    on a machine where Wine cannot start them is refused, saying how to choose;
#  - else i686 where Wine's 32-bit loader starts, x86_64 where it does not.
calder_wine_runs_32bit() {
  /usr/lib/wine/wine --version >/dev/null 2>&1
}

# The architecture the folder was configured for (from its toolchain file's
# name), or nothing.
calder_folder_arch() {
  local toolchain
  toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$1/CMakeCache.txt" 2>/dev/null)
  case "${toolchain##*/}" in
    mingw-i686.cmake) echo i686 ;;
    mingw-x86_64.cmake) echo x86_64 ;;
  esac
}

calder_choose_arch() {
  local dir=$1 folder
  if [ -z "${CALDER_ARCH:-}" ]; then
    folder=$(calder_folder_arch "$dir")
    if [ "$folder" = i686 ] && ! calder_wine_runs_32bit; then
      echo "build: $dir was configured for the 32-bit programs, which Wine cannot start on this machine" \
        "(it does not run 32-bit Linux programs). Choose: CALDER_ARCH=x86_64 to configure this folder again" \
        "for the 64-bit programs (its CMake options are dropped), CALDER_ARCH=i686 to build it without" \
        "running anything, or BUILD_DIR=another folder" >&2
      return 2
    elif [ -n "$folder" ]; then
      CALDER_ARCH=$folder
    elif calder_wine_runs_32bit; then
      CALDER_ARCH=i686
    else
      CALDER_ARCH=x86_64
      echo "build: this machine does not run 32-bit Linux programs, so Wine cannot start 32-bit Windows" \
        "programs here: building and running the 64-bit programs instead" >&2
    fi
  fi
  case "$CALDER_ARCH" in
    i686 | x86_64) ;;
    *) echo "build: CALDER_ARCH must be i686 or x86_64, not $CALDER_ARCH" >&2; return 2 ;;
  esac
}

# calder_configure BUILD_FOLDER TOOLCHAIN (both absolute) configures the
# folder for that toolchain file unless it already is. A folder configured for
# another toolchain starts over. The toolchain is given to CMake only when a
# folder is configured afresh: given again to an existing cache, CMake would
# keep it as an untyped entry (CMAKE_TOOLCHAIN_FILE:UNINITIALIZED=...), so the
# comparison reads the value whatever its type. A folder already configured is
# left to `cmake --build`, which configures again by itself when a CMake file
# has changed.
calder_configure() {
  local dir=$1 toolchain=$2 cached
  if [ -f "$dir/CMakeCache.txt" ]; then
    cached=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$dir/CMakeCache.txt")
    if [ "$cached" != "$toolchain" ]; then
      echo "build: $dir was configured for $cached: configuring it again for $toolchain" >&2
      rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
    fi
  fi
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" >/dev/null
  elif [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" >/dev/null
  fi
}
