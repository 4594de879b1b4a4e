# Cross-build 64-bit Windows programs: the build for machines whose kernel does
# not run 32-bit Linux programs, where Wine can start only 64-bit Windows programs.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)
