# Writes the stack-size table of the 32-bit SDK library: for every export, the
# number of argument bytes that its __stdcall symbol (_name@N) removes from
# the stack, as one line DLLQX_STACK_BYTES(name, N). Fails when the library
# does not export 274 names or an export has no decorated symbol behind it
# (an entry point that does not use the stdcall convention).
#   cmake -DNM=... -DOBJDUMP=... -DLIBRARY=... -DOUTPUT=... -P SdkStackTable.cmake
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${LIBRARY} failed")
endif()
string(REGEX MATCHALL "\n[ \t]+\\[ *[0-9]+\\] [A-Za-z0-9_]+" rows "${dump}")
set(exports)
foreach(row ${rows})
  string(REGEX REPLACE ".*\\] " "" name "${row}")
  list(APPEND exports ${name})
endforeach()
list(LENGTH exports count)
if(NOT count EQUAL 274)
  message(FATAL_ERROR "${LIBRARY} exports ${count} names, not 274")
endif()

execute_process(COMMAND ${NM} --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} ${LIBRARY} failed")
endif()
set(text "// Generated from ${LIBRARY} by SdkStackTable.cmake: bytes each export removes from the stack.\n")
foreach(name ${exports})
  if(NOT symbols MATCHES " _${name}@([0-9]+)\n")
    message(FATAL_ERROR "${LIBRARY}: the export ${name} has no stdcall symbol _${name}@N")
  endif()
  string(APPEND text "DLLQX_STACK_BYTES(${name}, ${CMAKE_MATCH_1})\n")
endforeach()
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT "${text}" @ONLY)
