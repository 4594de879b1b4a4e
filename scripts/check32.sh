#!/usr/bin/env bash
# The shipped 32-bit programs, checked without running them (for machines
# whose kernel refuses 32-bit Linux programs, where Wine cannot start them):
# cross-builds every 32-bit target (the shipped programs and libraries, the
# installer with its payload, and the test and benchmark programs, so that a
# test that only the 32-bit compiler refuses fails here and not first on a
# machine that runs them) into a build folder of its own (no Wine), then checks
#  - the SDK stand-in library's 274 exports: each removes from the stack the
#    bytes that the binding's declaration pushes (target sdk_stack_check, a
#    32-bit translation unit of static_asserts over a table read from the
#    library's stdcall symbols);
#  - the machine type of every shipped program, library and payload piece, the
#    installer's resources (each piece under its id), the programs'
#    manifests (each names x86) and Calder's delay-load tables (each slot
#    points at its loading stub) (scripts/check_pe.py).
# Exits non-zero, saying what, on any mismatch.
#   BUILD_DIR  the main build folder (default: build); the 32-bit one is
#              BUILD32_DIR (default: $BUILD_DIR/build32)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
build32=${BUILD32_DIR:-$build/build32}
mkdir -p "$build32"
build32=$(cd "$build32" && pwd)
. "$root/scripts/configure.sh"
calder_configure "$build32" "$root/cmake/mingw-i686.cmake"
cmake --build "$build32" --target all sdk_stack_check
python3 "$root/scripts/check_pe.py" --arch i686 "$build32"
echo "check32: the 32-bit programs and tests build, and their machine types, manifests, installer resources, delay-load tables and SDK stack sizes are right"
