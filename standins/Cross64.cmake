# The 64-bit builds of the stand-ins: a second cross compiler called directly,
# so that the 32-bit toolchain of the rest of the build stays as it is.
find_program(CALDER_X64_CC x86_64-w64-mingw32-gcc-posix REQUIRED)
find_program(CALDER_X64_CXX x86_64-w64-mingw32-g++-posix REQUIRED)

# The warnings of the project's own code, and a warning fails the build, for
# every stand-in that a compiler called directly builds (C, and C++ with its
# own extra flag).
set(CALDER_STANDIN_C_WARNINGS -Wall -Wextra -Wno-unused-parameter -Werror=return-type -Werror)
set(CALDER_STANDIN_CXX_WARNINGS ${CALDER_STANDIN_C_WARNINGS} -Wno-missing-field-initializers)

# calder_add_x64_program(<target> OUTPUT <file> SOURCES <...> [FLAGS <...>] [LIBS <...>] [DEPENDS <...>])
# A 64-bit Unicode GUI program with its runtimes linked in, built by <target>
# (again when a source or a file of DEPENDS, such as a header, changes).
function(calder_add_x64_program target)
  cmake_parse_arguments(P "" "OUTPUT" "SOURCES;FLAGS;LIBS;DEPENDS" ${ARGN})
  set(libs)
  foreach(lib ${P_LIBS})
    list(APPEND libs -l${lib})
  endforeach()
  get_filename_component(out_dir ${P_OUTPUT} DIRECTORY)
  add_custom_command(OUTPUT ${P_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${CALDER_X64_CXX} -O2 -std=c++20 ${CALDER_STANDIN_CXX_WARNINGS}
            -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX -D_WIN32_WINNT=0x0601
            -I${CMAKE_SOURCE_DIR} ${P_FLAGS} -municode -mwindows -static -static-libgcc -static-libstdc++
            -o ${P_OUTPUT} ${P_SOURCES} ${libs}
    DEPENDS ${P_SOURCES} ${P_DEPENDS}
    COMMENT "Building 64-bit ${target}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${P_OUTPUT})
endfunction()

# calder_add_payload_program(<target> <output name> SOURCES ... [LIBS ...])
# A 32-bit GUI program of the payload, built with the main toolchain.
function(calder_add_payload_program target output_name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} WIN32 ${P_SOURCES})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${P_LIBS})
  target_link_options(${target} PRIVATE -municode)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output_name}
                        RUNTIME_OUTPUT_DIRECTORY ${CALDER_PAYLOAD_DIR})
endfunction()
