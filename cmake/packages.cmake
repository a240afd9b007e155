# pinemoth_package(<name> [DEPS <targets>...] [EXCLUDE <files>...])
# One static library per package, made of the .cpp files of its folder but those named in EXCLUDE
# (a program's main, for one). Headers are included as "<package>/<module>.hpp" from src/. Platform
# files ending in _windows.cpp or _linux.cpp are taken only on their own platform.
function(pinemoth_package name)
  cmake_parse_arguments(P "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded ${P_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_linux\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${P_DEPS})
  else()
    # A package of headers only, so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${P_DEPS})
  endif()
endfunction()

# pinemoth_test_suite(<name> [DEPS <targets>...] [LINUX_ONLY "<file>: <reason>"...])
# One test program per package, <name>_tests, made of the *_test.cpp files of tests/<name>/;
# every test case becomes a CTest test of its own. A file named in LINUX_ONLY tests the Linux half
# of a mechanism; the Windows build leaves it out and reports it as a skipped test with its reason.
function(pinemoth_test_suite name)
  cmake_parse_arguments(P "" "" "DEPS;LINUX_ONLY" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(WIN32)
    foreach(entry ${P_LINUX_ONLY})
      string(REGEX REPLACE ":.*$" "" file "${entry}")
      string(REGEX REPLACE "^[^:]*: *" "" reason "${entry}")
      list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
      get_filename_component(stem ${file} NAME_WE)
      add_test(NAME ${name}_tests.${stem} COMMAND ${CMAKE_COMMAND} -E echo "skipped on Windows: ${reason}")
      set_tests_properties(${name}_tests.${stem} PROPERTIES SKIP_REGULAR_EXPRESSION "skipped on Windows")
    endforeach()
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE ${P_DEPS} test_support GTest::gmock GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    # A cross-built suite runs as one program under its emulator (Wine): starting it once per test
    # case would cost more than the cases themselves.
    add_test(NAME ${name}_tests COMMAND ${name}_tests WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
    set_tests_properties(${name}_tests PROPERTIES TIMEOUT 1200)
  else()
    gtest_discover_tests(${name}_tests
      WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 600)
  endif()
endfunction()
