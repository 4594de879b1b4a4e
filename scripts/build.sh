# Sourced by the run and test scripts (with $root set): sets the machine up,
# configures and builds. Sets $build, the absolute build folder.
#   BUILD_DIR  build folder (default: build)     TARGETS  build only these targets
bash "$root/scripts/setup.sh"

build=${BUILD_DIR:-$root/build}
mkdir -p "$build"
build=$(cd "$build" && pwd)
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" ${TARGETS:+--target $TARGETS}
