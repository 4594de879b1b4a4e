# Sourced by the run and test scripts (with $root set): sets the machine up,
# configures and builds. Sets $build, the absolute build folder, and CALDER_ARCH.
#   BUILD_DIR  build folder (default: build)     TARGETS  build only these targets
#   CALDER_ARCH  i686 (the shipped 32-bit programs) or x86_64; by default the
#                folder's own when it is configured already, else i686, or
#                x86_64 where Wine's 32-bit loader cannot start
#                (scripts/configure.sh, calder_choose_arch)
#   CALDER_BUILT=1  the folder is built already: no set-up, no build
[ "${CALDER_BUILT:-0}" = 1 ] || bash "$root/scripts/setup.sh"

build=${BUILD_DIR:-$root/build}
mkdir -p "$build"
build=$(cd "$build" && pwd)
. "$root/scripts/configure.sh"
calder_choose_arch "$build" || exit 2
export CALDER_ARCH
if [ "${CALDER_BUILT:-0}" != 1 ]; then
  # A build folder configured for the other architecture starts over.
  calder_configure "$build" "$root/cmake/mingw-$CALDER_ARCH.cmake"
  # Wine makes the folder's template prefix (once, about 15 s) while the
  # programs build.
  (
    unset DISPLAY
    CALDER_BUILD_DIR="$build"
    . "$root/scripts/wine-env.sh"
    calder_make_template
  ) </dev/null >/dev/null 2>&1 &
  template_pid=$!
  # shellcheck disable=SC2086
  cmake --build "$build" ${TARGETS:+--target $TARGETS} || { wait "$template_pid" || true; exit 1; }
  wait "$template_pid" || true
fi
