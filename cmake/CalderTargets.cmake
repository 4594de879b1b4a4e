# Helpers shared by every folder's CMakeLists.txt.

set(CALDER_TEST_DIR ${CMAKE_BINARY_DIR}/tests)

# The architecture the programs' manifests name (their own and that of the
# common controls they ask for): a 64-bit program given the x86 controls
# loads none of them.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CALDER_MANIFEST_ARCH amd64)
else()
  set(CALDER_MANIFEST_ARCH x86)
endif()

# calder_add_gtest(<name> SOURCES a.cpp b.cpp LIBS lib1 lib2 [WORKING_DIRECTORY dir])
# One GoogleTest executable, run by CTest under Wine as a single test entry.
# Every test entry of the folder runs with a Wine prefix, wineserver and X
# server of its own (scripts/test-entry.sh), so that entries run side by side:
# at the end of the folder's CMakeLists.txt each of them is given its name as
# CALDER_TEST_ENTRY (calder_isolate_tests below).
function(calder_add_gtest name)
  cmake_parse_arguments(T "" "WORKING_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/gtest_wmain.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} gmock gtest)
  target_link_options(${name} PRIVATE -municode)
  calder_test_compile(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CALDER_TEST_DIR})
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CALDER_TEST_DIR})
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
  # The time-out only ends a hung program: a busy machine stretches a run.
  set_tests_properties(${name} PROPERTIES TIMEOUT 1200)
  get_property(deferred DIRECTORY PROPERTY CALDER_ISOLATE_DEFERRED)
  if(NOT deferred)
    set_property(DIRECTORY PROPERTY CALDER_ISOLATE_DEFERRED TRUE)
    cmake_language(DEFER CALL calder_isolate_tests)
  endif()
endfunction()

# calder_test_compile(<target> <source>...): a test program's own code builds
# for the build's speed, not the program's. It is optimised for debugging (the
# code under test keeps the shipped optimisation in its own libraries), and
# its sources are compiled in batches of four, one compiler run each: most of
# a test source's compile is reading GoogleTest, the Windows headers and ours.
# The program's sources from outside tests/ (code under test compiled into it)
# are compiled on their own, as in the libraries. A test source that defines a
# file-scope name another test source of its program defines too is given to
# calder_compile_alone.
function(calder_test_compile target)
  target_compile_options(${target} PRIVATE -Og -Wno-subobject-linkage)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 4)
  foreach(source ${ARGN})
    get_filename_component(path ${source} ABSOLUTE)
    if(NOT path MATCHES "^${CMAKE_SOURCE_DIR}/tests/")
      calder_compile_alone(${source})
    endif()
  endforeach()
endfunction()

# calder_compile_alone(<source>...): these test sources are compiled on their
# own, not batched with the others of their program (calder_test_compile).
function(calder_compile_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# calder_isolate_tests(): every test entry of the current folder gets
# CALDER_TEST_ENTRY=<its name> added to its ENVIRONMENT (after the folder's
# own set_tests_properties, which set that property whole).
function(calder_isolate_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(t ${tests})
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT "CALDER_TEST_ENTRY=${t}")
  endforeach()
endfunction()

# calder_test_parts(<entry> FILTER...): the entry (a GoogleTest program whose
# suites share nothing) runs in parts side by side, one per GoogleTest filter
# given (a ':'-list of suites, such as "ColorPage.*:LEDCodes.*") and one for
# every test no filter names, each part with its own prefix and X server
# (scripts/test-entry.sh). CTest counts the entry as that many processors.
# Make each part a run of suites in the program's own order (as
# --gtest_list_tests lists them): a suite then follows no suite it did not
# follow in the whole program.
function(calder_test_parts entry)
  list(JOIN ARGN " " parts)
  list(LENGTH ARGN count)
  math(EXPR count "${count} + 1")
  set_property(TEST ${entry} APPEND PROPERTY ENVIRONMENT "CALDER_TEST_PARTS=${parts}")
  set_tests_properties(${entry} PROPERTIES PROCESSORS ${count})
endfunction()

# calder_add_bench(<name> SOURCES ... LIBS ...): a benchmark program, built, not run by CTest.
function(calder_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_options(${name} PRIVATE -municode)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# calder_needs_program_files(<target>): the default skin, the shipped data
# files and the icons are in the program folder before the target runs.
function(calder_needs_program_files target)
  foreach(t default_skin data_files calder_icons)
    if(TARGET ${t})
      add_dependencies(${target} ${t})
    endif()
  endforeach()
endfunction()
