# Writes the .def file of a Windows JNI DLL: one export per Java_* symbol defined in the
# objects. Run as cmake -DNM=... -DOUTPUT=... -DLIBRARY=... -DOBJECTS=a.obj|b.obj -P.
# x86 objects name a standard-call function _Java_..._f@N; its export keeps that whole
# name, bound to the symbol (which the .def names without its leading underscore).
string(REPLACE "|" ";" objects "${OBJECTS}")
set(exports "")
foreach(object IN LISTS objects)
  execute_process(COMMAND ${NM} -g --defined-only ${object}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${object}")
  endif()
  string(REGEX MATCHALL "[ \t]T[ \t]+_?Java_[A-Za-z0-9_]+(@[0-9]+)?" found "${symbols}")
  foreach(entry IN LISTS found)
    string(REGEX REPLACE "^[ \t]T[ \t]+" "" symbol "${entry}")
    if(symbol MATCHES "^_(Java_.*@[0-9]+)$")
      list(APPEND exports "  ${symbol} = ${CMAKE_MATCH_1}")
    else()
      list(APPEND exports "  ${symbol}")
    endif()
  endforeach()
endforeach()
list(SORT exports)
list(JOIN exports "\n" lines)
set(content "LIBRARY ${LIBRARY}\nEXPORTS\n${lines}\n")
# Unchanged content keeps its time stamp, so the DLL is not linked again for nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
