# Sourced by build.sh and check32.sh: calder_configure BUILD_FOLDER TOOLCHAIN
# (both absolute) configures the folder for that toolchain file unless it
# already is. A folder configured for another toolchain starts over. The
# toolchain is given to CMake only when a folder is configured afresh: given
# again to an existing cache, CMake would keep it as an untyped entry
# (CMAKE_TOOLCHAIN_FILE:UNINITIALIZED=...), so the comparison reads the value
# whatever its type. A folder already configured is left to `cmake --build`,
# which configures again by itself when a CMake file has changed.
calder_configure() {
  local dir=$1 toolchain=$2 cached
  if [ -f "$dir/CMakeCache.txt" ]; then
    cached=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$dir/CMakeCache.txt")
    if [ "$cached" != "$toolchain" ]; then
      rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
    fi
  fi
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" >/dev/null
  elif [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" >/dev/null
  fi
}
