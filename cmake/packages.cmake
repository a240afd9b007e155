# The package layers, bottom up: a package includes only packages below it (see check_layers.cmake).
set(PINEMOTH_LAYERS platform common free_core chrome collection pipeline i18n tk app)

# pinemoth_dependency_headers(<target> <regular expression>...)
# Names the headers that a dependency of the build brings (matched against the name written in an
# include). For the layer check, an angle-bracket header that is neither the standard library's nor
# one of a dependency that a unit names counts as an operating system header.
function(pinemoth_dependency_headers target)
  string(MAKE_C_IDENTIFIER "${target}" id)
  set_property(GLOBAL APPEND PROPERTY PINEMOTH_DEPENDENCIES ${id})
  set_property(GLOBAL APPEND PROPERTY PINEMOTH_DEPENDENCY_${id} ${ARGN})
endfunction()

# pinemoth_layer_unit(<id> DIR <folder> LAYER <package> [SELF <prefix>] [TEST] [SUPPORT] [OS_HEADERS]
#                     [DEPS <targets>...] [OS_HEADERS_IN <files>...])
# Registers a folder of sources for the layer check: its includes may reach no package above LAYER,
# and the packages of our own among DEPS must be exactly those that its includes use; the headers
# of the other DEPS (and of those of the packages it names) are its dependencies' headers.
# Operating system headers are for test code (TEST), the platform layer (OS_HEADERS) and the files
# named in OS_HEADERS_IN (relative to DIR) only. SUPPORT marks the test support, which only test
# code includes.
function(pinemoth_layer_unit id)
  cmake_parse_arguments(U "TEST;SUPPORT;OS_HEADERS" "DIR;LAYER;SELF" "DEPS;OS_HEADERS_IN" ${ARGN})
  set(internal "")
  set(external "")
  foreach(dep ${U_DEPS})
    if(dep IN_LIST PINEMOTH_LAYERS)
      list(APPEND internal ${dep})
    else()
      list(APPEND external ${dep})
    endif()
  endforeach()
  set(exempt "")
  foreach(file ${U_OS_HEADERS_IN})
    list(APPEND exempt ${U_DIR}/${file})
  endforeach()
  set(os_allowed OFF)
  if(U_SUPPORT)
    set(U_TEST ON)
  endif()
  if(U_TEST OR U_OS_HEADERS)
    set(os_allowed ON)
  endif()
  set_property(GLOBAL APPEND PROPERTY PINEMOTH_UNITS ${id})
  string(CONCAT text
    "set(UNIT_${id}_DIR \"${U_DIR}\")\nset(UNIT_${id}_LAYER \"${U_LAYER}\")\nset(UNIT_${id}_SELF \"${U_SELF}\")\n"
    "set(UNIT_${id}_DEPS \"${internal}\")\nset(UNIT_${id}_EXTERNAL \"${external}\")\nset(UNIT_${id}_TEST ${U_TEST})\n"
    "set(UNIT_${id}_SUPPORT ${U_SUPPORT})\nset(UNIT_${id}_OS_ALLOWED ${os_allowed})\nset(UNIT_${id}_OS_EXEMPT \"${exempt}\")\n")
  set_property(GLOBAL PROPERTY PINEMOTH_UNIT_${id} "${text}")
endfunction()

# pinemoth_layer_check()
# Called once all units are registered: a build step of every build runs the layer check again
# whenever one of their sources changed, and fails the build when it finds a broken layer.
function(pinemoth_layer_check)
  get_property(units GLOBAL PROPERTY PINEMOTH_UNITS)
  # The folders each of whose source files must lie in a unit; the tests only where they are built.
  set(roots src bench fuzz)
  if(PINEMOTH_BUILD_TESTS)
    list(APPEND roots tests)
  endif()
  string(CONCAT text "set(PINEMOTH_LAYERS \"${PINEMOTH_LAYERS}\")\nset(PINEMOTH_UNITS \"${units}\")\n"
           "set(PINEMOTH_SOURCE_ROOTS \"${roots}\")\n")
  set(sources "")
  foreach(unit ${units})
    get_property(unit_text GLOBAL PROPERTY PINEMOTH_UNIT_${unit})
    string(APPEND text "${unit_text}")
  endforeach()
  foreach(root ${roots})
    file(GLOB_RECURSE root_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${root}/*.cpp
         ${PROJECT_SOURCE_DIR}/${root}/*.hpp ${PROJECT_SOURCE_DIR}/${root}/*.h)
    list(APPEND sources ${root_sources})
  endforeach()
  get_property(dependencies GLOBAL PROPERTY PINEMOTH_DEPENDENCIES)
  foreach(dependency ${dependencies})
    get_property(patterns GLOBAL PROPERTY PINEMOTH_DEPENDENCY_${dependency})
    string(APPEND text "set(DEPENDENCY_${dependency}_HEADERS [==[${patterns}]==])\n")
  endforeach()
  set(units_file ${CMAKE_BINARY_DIR}/layer_units.cmake)
  file(CONFIGURE OUTPUT ${units_file} CONTENT "${text}")
  set(stamp ${CMAKE_BINARY_DIR}/layer_check.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DUNITS=${units_file} -DROOT=${PROJECT_SOURCE_DIR} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
    DEPENDS ${sources} ${units_file} ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
    COMMENT "Checking the package layers"
    VERBATIM)
  add_custom_target(layer_check ALL DEPENDS ${stamp})
endfunction()

# pinemoth_package(<name> [DEPS <targets>...] [EXCLUDE <files>...] [OS_HEADERS_IN <files>...])
# One static library per package, made of the .cpp files of its folder but those named in EXCLUDE
# (a program's main, for one). Headers are included as "<package>/<module>.hpp" from src/. Platform
# files ending in _windows.cpp or _linux.cpp are taken only on their own platform. DEPS names
# exactly the packages that the folder's includes use; the layer check holds it to that.
function(pinemoth_package name)
  cmake_parse_arguments(P "" "" "DEPS;EXCLUDE;OS_HEADERS_IN" ${ARGN})
  set(os_headers "")
  if(name STREQUAL "platform")
    set(os_headers OS_HEADERS)
  endif()
  pinemoth_layer_unit(${name} DIR src/${name} LAYER ${name} SELF ${name} ${os_headers} DEPS ${P_DEPS}
                      OS_HEADERS_IN ${P_OS_HEADERS_IN})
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

# pinemoth_test_suite(<name> [DEPS <targets>...])
# One test program per package, <name>_tests, made of the *_test.cpp files of tests/<name>/;
# every test case becomes a CTest test of its own. Files ending in _windows_test.cpp or
# _linux_test.cpp are taken only on their own platform.
# DEPS names exactly the packages that the suite's includes use (test_support comes with every
# suite); a suite includes no package above its own.
function(pinemoth_test_suite name)
  cmake_parse_arguments(P "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_linux_test\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_windows_test\\.cpp$")
  endif()
  pinemoth_layer_unit(tests_${name} DIR tests/${name} LAYER ${name} TEST DEPS ${P_DEPS})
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
