# cmake -DNM=<nm> -DCXX=<compiler> -DAR=<ar> -DCHECK=<static_init_check.cmake> -DWORK=<scratch folder>
#       -P static_init_cases.cmake
# Each case compiles one small source into an object (and an archive of it), runs the check on it
# and expects it to pass, or to fail naming the variable.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/outcome.cmake)

set(failures "")

# case(<name> <expected: pass or a text of the failure> <source> [<header> [AS_OBJECT]])
# The source may include "shared.hpp", which holds <header>; AS_OBJECT hands the check the object
# file itself, as a program's objects are, rather than an archive of it.
function(case name expected source)
  set(header "")
  set(as_object FALSE)
  if(ARGC GREATER 3)
    set(header "${ARGV3}")
  endif()
  if(ARGC GREATER 4 AND ARGV4 STREQUAL "AS_OBJECT")
    set(as_object TRUE)
  endif()
  set(dir ${WORK}/${name})
  file(REMOVE_RECURSE ${dir})
  file(WRITE ${dir}/unit.cpp "${source}\n")
  file(WRITE ${dir}/shared.hpp "#pragma once\n${header}\n")
  execute_process(COMMAND ${CXX} -std=c++20 -O2 -c unit.cpp -o unit.o WORKING_DIRECTORY ${dir}
                  RESULT_VARIABLE compiled ERROR_VARIABLE errors)
  if(NOT compiled EQUAL 0)
    set(failures "${failures}\n${name}: does not compile: ${errors}" PARENT_SCOPE)
    return()
  endif()
  if(as_object)
    set(given -DOBJECTS=${dir}/unit.o)
  else()
    execute_process(COMMAND ${AR} rcs libunit.a unit.o WORKING_DIRECTORY ${dir})
    set(given -DLIBRARIES=${dir}/libunit.a)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DNM=${NM} ${given} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  expect_outcome(${name} "${expected}" "${result}" "${out}")
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

set(computed "#include <cstdlib>\n#include <string>\n")

case(library_initialisers_and_local_statics pass
  "#include <iostream>\n${computed}namespace pinemoth {\nconstexpr int limit = 3;\nstd::string name() { static const std::string value = std::to_string(std::rand()); return value; }\n}")
case(variable_of_our_namespace "initialises before main: pinemoth::pattern"
  "${computed}namespace pinemoth { std::string pattern = std::to_string(std::rand()); }")
case(variable_at_global_scope "initialises before main: table"
  "${computed}static std::string table = std::to_string(std::rand());\nconst char* first() { return table.c_str(); }")
case(variable_of_an_anonymous_namespace "initialises before main: (anonymous namespace)::cache"
  "${computed}namespace { std::string cache = std::to_string(std::rand()); }\nconst char* first() { return cache.c_str(); }")
case(variable_of_another_namespace "initialises before main: tools::names"
  "${computed}namespace tools { std::string names = std::to_string(std::rand()); }")
case(inline_variable_of_a_header "initialises before main: pinemoth::shared_name"
  "${computed}#include \"shared.hpp\"\nnamespace pinemoth { std::size_t size() { return shared_name.size(); } }"
  "${computed}namespace pinemoth { inline std::string shared_name = std::to_string(std::rand()); }")
case(object_of_a_program "initialises before main: pinemoth::arguments"
  "${computed}namespace pinemoth { std::string arguments = std::to_string(std::rand()); }\nint main() { return 0; }"
  "" AS_OBJECT)

if(failures)
  message(FATAL_ERROR "Static initialisation check cases failed:${failures}")
endif()
message(STATUS "All static initialisation check cases behaved")
