# cmake -DNM=<nm> [-DLIBRARIES=<archives, |-separated>] [-DOBJECTS=<object files, |-separated>]
#       [-DPENDING=<object file names, |-separated>] -P static_init_check.cmake
# Fails when an object file of ours (a member of our libraries, or an object of a program of ours)
# initialises a variable of our own before main: it holds a dynamic initialiser (_GLOBAL__sub_I_...)
# together with a variable of ours in .bss, where such variables wait for their initialiser. Such a
# value can throw (an allocation, a bad pattern) before main runs; it belongs in a function that
# computes it on first use, or in a constant. A variable of ours is one at namespace scope that is
# not a library's: in namespace pinemoth, in an anonymous namespace, at global scope, and an inline
# variable of a header as well (which every object that uses it initialises). Function-local
# statics, guard variables and type information are no such variables, and an initialiser of a
# library header alone (<iostream>, Boost.Asio) names no variable of ours.
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" LIBRARIES "${LIBRARIES}")
string(REPLACE "|" ";" OBJECTS "${OBJECTS}")
string(REPLACE "|" ";" PENDING "${PENDING}")
# The namespaces of the libraries whose headers define variables of their own.
set(library_scope "^(std|__gnu_cxx|__cxxabiv1|boost|nlohmann|testing|icu(_[0-9]+)?)::")

set(problems "")
foreach(file ${LIBRARIES} ${OBJECTS})
  execute_process(COMMAND ${NM} -C --defined-only --format=sysv ${file} OUTPUT_VARIABLE listing
                  RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${file}: ${errors}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(object "")
  set(initialiser FALSE)
  set(variables "")
  # A trailing header closes the last object.
  foreach(line ${lines} "Symbols from end-of-listing:")
    if(line MATCHES "^Symbols from (.+):$")
      if(initialiser AND variables AND NOT object IN_LIST PENDING)
        list(JOIN variables ", " names)
        list(APPEND problems "${object} (${file}) initialises before main: ${names}")
      endif()
      # "library.a[member.o]" for a member of an archive, the file itself otherwise.
      set(object "${CMAKE_MATCH_1}")
      if(object MATCHES "\\[([^]]+)\\]$")
        set(object "${CMAKE_MATCH_1}")
      endif()
      get_filename_component(object "${object}" NAME)
      set(initialiser FALSE)
      set(variables "")
    elseif(line MATCHES "^_GLOBAL__sub_I_[^|]*\\|[0-9a-f]+\\| +[tT] +\\|")
      set(initialiser TRUE)
    elseif(line MATCHES "^(.+[^ ]) *\\|[0-9a-f]+\\| +[bBuVdD] +\\| +OBJECT\\|[^|]*\\|[^|]*\\|(\\.bss[^|]*)$")
      set(name "${CMAKE_MATCH_1}")
      string(REPLACE "(anonymous namespace)" "anonymous" scope "${name}")
      if(NOT scope MATCHES "\\)( const)?::" AND NOT scope MATCHES "${library_scope}"
         AND NOT scope MATCHES "^(guard variable|vtable|typeinfo|VTT|construction vtable) for "
         AND NOT scope MATCHES "^(__|DW\\.ref\\.|\\.)")
        list(APPEND variables "${name}")
      endif()
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Variables computed before main:\n  ${text}")
endif()
