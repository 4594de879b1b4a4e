#!/usr/bin/env bash
# For machines where Wine runs both builds, beside the 32-bit build's tests:
# builds the 64-bit programs into a folder of their own and runs what differs
# between the two builds: the installer's tests (a 64-bit installer installs
# the 64-bit payloads and writes into the 64-bit registry view) and a headless
# start of Calder from its program folder (scripts/run.sh).
#   BUILD_DIR  the main build folder (default: build); the 64-bit one is
#              BUILD64_DIR (default: $BUILD_DIR/build64)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
build64=${BUILD64_DIR:-$build/build64}
mkdir -p "$build64"
build64=$(cd "$build64" && pwd)
. "$root/scripts/configure.sh"
calder_configure "$build64" "$root/cmake/mingw-x86_64.cmake"
# The installer's tests (with what they need) and what Calder's start needs.
cmake --build "$build64" --target installer_tests Calder calderctl VirtualDevice72xx DLLQX_UsbAudio72xx_x32 \
  default_skin data_files calder_icons test_sound
bash "$root/scripts/ctest-parallel.sh" "$build64" -R '^installer_tests$'
BUILD_DIR="$build64" CALDER_ARCH=x86_64 CALDER_BUILT=1 env -u DISPLAY bash "$root/scripts/run.sh"
echo "test64: the 64-bit build's installer tests pass, and its Calder starts with the device active"
