# Helpers shared by every folder's CMakeLists.txt.

set(CALDER_TEST_DIR ${CMAKE_BINARY_DIR}/tests)

# calder_add_gtest(<name> SOURCES a.cpp b.cpp LIBS lib1 lib2 [WORKING_DIRECTORY dir])
# One GoogleTest executable, run by CTest under Wine as a single test.
function(calder_add_gtest name)
  cmake_parse_arguments(T "" "WORKING_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/gtest_wmain.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} gmock gtest)
  target_link_options(${name} PRIVATE -municode)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CALDER_TEST_DIR})
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CALDER_TEST_DIR})
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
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

# calder_needs_program_files(<target>): the default skin and the shipped data
# files are in the program folder before the target runs.
function(calder_needs_program_files target)
  foreach(t default_skin data_files)
    if(TARGET ${t})
      add_dependencies(${target} ${t})
    endif()
  endforeach()
endfunction()
