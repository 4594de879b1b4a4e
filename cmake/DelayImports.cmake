# A program's system libraries loaded at their first call instead of at the
# program's start (delay imports), the program's own code unchanged.
#
# calder_delay_imports(<target> <lib>...): for each lib (a system import
# library such as shell32), the target links a delay-import library of the
# same name made from it in the build folder, found before the system's own:
# every archive of the link that calls into the library then takes the
# delayed import, whichever of them names it. The delay-import library holds
# the functions of the system's import library (a data export cannot be
# delayed: it is left out, and a use of one fails the link) together with any
# static member it has beside its imports (the GUIDs some of them carry).
# The loader of the C runtime (__delayLoadHelper2) loads the library at the
# first call of one of its functions; a library that is not there then ends
# the program, as it would have at the start: keep to system libraries.
#
# Run as a script (cmake -P), it makes one delay-import library:
#   -DDLLTOOL=... -DNM=... -DAR=... -DSYSTEM_LIB=<import library> -DOUTPUT=<library>
#   -DKILL_AT=<1 for 32-bit stdcall names>
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.20)
  execute_process(COMMAND ${DLLTOOL} -I ${SYSTEM_LIB} OUTPUT_VARIABLE dll OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed)
  if(failed OR dll STREQUAL "")
    message(FATAL_ERROR "${SYSTEM_LIB}: no library name in it")
  endif()
  execute_process(COMMAND ${NM} -A --defined-only ${SYSTEM_LIB} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${SYSTEM_LIB}: its symbols cannot be listed")
  endif()
  # Lines "archive:member:address type name".
  string(REPLACE "\n" ";" symbols "${symbols}")
  set(imports "")
  set(code "")
  set(static_members "")
  foreach(line IN LISTS symbols)
    if(NOT line MATCHES "^[^:]*:([^:]+):[0-9a-fA-F]+ ([A-Za-z]) (.+)$")
      continue()
    endif()
    set(member ${CMAKE_MATCH_1})
    set(type ${CMAKE_MATCH_2})
    set(name ${CMAKE_MATCH_3})
    if(type STREQUAL "I" AND name MATCHES "^__imp_(.+)$")
      list(APPEND imports ${CMAKE_MATCH_1})
    elseif(type STREQUAL "T")
      list(APPEND code ${name})
    elseif(type MATCHES "^[RDB]$")
      list(APPEND static_members ${member})
    endif()
  endforeach()
  # A function's import comes with its call stub (code of the same name);
  # a data import has none.
  set(exports "")
  foreach(name IN LISTS imports)
    if(name IN_LIST code)
      if(KILL_AT)
        string(REGEX REPLACE "^_" "" name ${name})  # dlltool puts the underscore back
      endif()
      string(APPEND exports "  ${name}\n")
    endif()
  endforeach()
  if(exports STREQUAL "")
    message(FATAL_ERROR "${SYSTEM_LIB}: no function to import")
  endif()
  get_filename_component(work ${OUTPUT} DIRECTORY)
  get_filename_component(stem ${OUTPUT} NAME_WE)
  set(work ${work}/${stem}.parts)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
  file(WRITE ${work}/${stem}.def "LIBRARY ${dll}\nEXPORTS\n${exports}")
  set(kill "")
  if(KILL_AT)
    set(kill --kill-at)
  endif()
  file(REMOVE ${OUTPUT})
  execute_process(COMMAND ${DLLTOOL} ${kill} --input-def ${work}/${stem}.def --output-delaylib ${OUTPUT}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${OUTPUT}: dlltool failed")
  endif()
  list(REMOVE_DUPLICATES static_members)
  if(static_members)
    execute_process(COMMAND ${AR} x ${SYSTEM_LIB} ${static_members} WORKING_DIRECTORY ${work}
                    RESULT_VARIABLE failed)
    if(NOT failed)
      execute_process(COMMAND ${AR} rs ${OUTPUT} ${static_members} WORKING_DIRECTORY ${work}
                      RESULT_VARIABLE failed)
    endif()
    if(failed)
      message(FATAL_ERROR "${OUTPUT}: the static members of ${SYSTEM_LIB} could not be added")
    endif()
  endif()
  return()
endif()

function(calder_delay_imports target)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}-delayed)
  set(kill_at 0)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(kill_at 1)
  endif()
  set(outputs "")
  foreach(lib IN LISTS ARGN)
    find_library(CALDER_SYSTEM_LIB_${lib} NAMES lib${lib}.a ${lib} REQUIRED)
    set(output ${dir}/lib${lib}.a)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DDLLTOOL=${CMAKE_DLLTOOL} -DNM=${CMAKE_NM} -DAR=${CMAKE_AR}
              -DSYSTEM_LIB=${CALDER_SYSTEM_LIB_${lib}} -DOUTPUT=${output} -DKILL_AT=${kill_at}
              -P ${CMAKE_SOURCE_DIR}/cmake/DelayImports.cmake
      DEPENDS ${CALDER_SYSTEM_LIB_${lib}} ${CMAKE_SOURCE_DIR}/cmake/DelayImports.cmake
      COMMENT "Delay-import library for ${lib}" VERBATIM)
    list(APPEND outputs ${output})
  endforeach()
  add_custom_target(${target}_delay_imports DEPENDS ${outputs})
  add_dependencies(${target} ${target}_delay_imports)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${outputs})
  target_link_directories(${target} BEFORE PRIVATE ${dir})
endfunction()
