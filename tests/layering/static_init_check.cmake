# cmake -DNM=<nm> -DLIBRARIES=<archives, |-separated> [-DPENDING=<object files, |-separated>]
#       -P static_init_check.cmake
# Fails when an object file of our libraries initialises a variable of our own before main: it
# holds a dynamic initialiser (_GLOBAL__sub_I_...) together with a namespace-scope variable of
# ours in .bss, where such variables wait for their initialiser. Such a value can throw (an allocation, a bad pattern) before main runs;
# it belongs in a function that computes it on first use, or in a constant. Function-local
# statics, guard variables and type information are no such variables, and an initialiser of a
# library header alone (<iostream>, Boost.Asio) names no variable of ours.
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" LIBRARIES "${LIBRARIES}")
string(REPLACE "|" ";" PENDING "${PENDING}")
set(problems "")
foreach(library ${LIBRARIES})
  execute_process(COMMAND ${NM} -C --defined-only ${library} OUTPUT_VARIABLE listing RESULT_VARIABLE result
                  ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${library}: ${errors}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(object "")
  set(initialiser FALSE)
  set(variables "")
  # A trailing empty member closes the last one.
  foreach(line ${lines} "end-of-listing.o:")
    if(line MATCHES "^(.+\\.o(bj)?):$")
      if(initialiser AND variables AND NOT object IN_LIST PENDING)
        list(JOIN variables ", " names)
        list(APPEND problems "${object} (${library}) initialises before main: ${names}")
      endif()
      get_filename_component(object "${CMAKE_MATCH_1}" NAME)
      set(initialiser FALSE)
      set(variables "")
    elseif(line MATCHES " [tT] _GLOBAL__sub_I_")
      set(initialiser TRUE)
    elseif(line MATCHES " [bB] (pinemoth::.*)$")
      set(name "${CMAKE_MATCH_1}")
      string(REPLACE "(anonymous namespace)" "anonymous" scope "${name}")
      if(NOT scope MATCHES "\\)( const)?::")
        list(APPEND variables "${name}")
      endif()
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Variables computed before main:\n  ${text}")
endif()
