# Sourced by the run and test scripts (with $root set): sets the machine up,
# configures and builds. Sets $build, the absolute build folder.
#   BUILD_DIR  build folder (default: build)     TARGETS  build only these targets
#   CALDER_ARCH  i686 (the shipped 32-bit programs) or x86_64; by default i686,
#                or x86_64 where Wine's 32-bit loader cannot start
bash "$root/scripts/setup.sh"

build=${BUILD_DIR:-$root/build}
mkdir -p "$build"
build=$(cd "$build" && pwd)
if [ -z "${CALDER_ARCH:-}" ]; then
  CALDER_ARCH=i686
  if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
    CALDER_ARCH=x86_64
    echo "build: this machine does not run 32-bit Linux programs, so Wine cannot start 32-bit Windows" \
      "programs here: building and running the 64-bit programs instead" >&2
  fi
fi
case "$CALDER_ARCH" in
  i686 | x86_64) ;;
  *) echo "build: CALDER_ARCH must be i686 or x86_64, not $CALDER_ARCH" >&2; exit 2 ;;
esac
# A build folder configured for the other architecture starts over.
. "$root/scripts/configure.sh"
calder_configure "$build" "$root/cmake/mingw-$CALDER_ARCH.cmake"
# shellcheck disable=SC2086
cmake --build "$build" ${TARGETS:+--target $TARGETS}
