# cmake -DCHECK=<check_layers.cmake> -DWORK=<scratch folder> -P check_cases.cmake
# Each case lays out a three-layer tree (platform, common, chrome) plus a test suite, changes one
# thing and runs the layer check on it; the check must pass, or fail naming the broken rule.
cmake_minimum_required(VERSION 3.25)

set(failures "")

# case(<name> <expected: pass or a text of the failure> [FILE <path> <content>]... [UNITS <text>])
function(case name expected)
  cmake_parse_arguments(C "" "UNITS" "FILE" ${ARGN})
  set(root ${WORK}/${name})
  file(REMOVE_RECURSE ${root})
  set(files
    "src/platform/process.cpp" "#include <unistd.h>\n#include <sys/wait.h>\n#include \"platform/process.hpp\""
    "src/common/json.hpp" "#include <vector>\n#include <nlohmann/json.hpp>\n#include \"platform/process.hpp\""
    "src/chrome/page.cpp" "#include \"chrome/page.hpp\"\n#include <boost/beast.hpp>\n#include \"common/json.hpp\""
    "tests/chrome/page_test.cpp" "#include <gtest/gtest.h>\n#include <sys/socket.h>\n#include \"support/temp_dir.hpp\"\n#include \"chrome/page.hpp\""
    ${C_FILE})
  while(files)
    list(POP_FRONT files path content)
    file(WRITE ${root}/${path} "${content}\n")
  endwhile()
  set(units [[
set(PINEMOTH_LAYERS "platform;common;chrome")
set(PINEMOTH_UNITS "platform;common;chrome;tests_chrome")
set(UNIT_platform_DIR src/platform)
set(UNIT_platform_LAYER platform)
set(UNIT_platform_SELF platform)
set(UNIT_platform_OS_ALLOWED ON)
set(UNIT_common_DIR src/common)
set(UNIT_common_LAYER common)
set(UNIT_common_SELF common)
set(UNIT_common_DEPS platform)
set(UNIT_chrome_DIR src/chrome)
set(UNIT_chrome_LAYER chrome)
set(UNIT_chrome_SELF chrome)
set(UNIT_chrome_DEPS common)
set(UNIT_tests_chrome_DIR tests/chrome)
set(UNIT_tests_chrome_LAYER chrome)
set(UNIT_tests_chrome_TEST ON)
set(UNIT_tests_chrome_OS_ALLOWED ON)
set(UNIT_tests_chrome_DEPS chrome)
]])
  file(WRITE ${root}/units.cmake "${units}${C_UNITS}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DUNITS=${root}/units.cmake -DROOT=${root} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "pass")
    if(NOT result EQUAL 0)
      set(failures "${failures}\n${name}: expected to pass, failed:\n${out}" PARENT_SCOPE)
    endif()
  else()
    string(FIND "${out}" "${expected}" found)
    if(result EQUAL 0 OR found EQUAL -1)
      set(failures "${failures}\n${name}: expected a failure with \"${expected}\", got (${result}):\n${out}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

case(clean_tree pass)
case(lower_includes_higher "src/common/json.hpp: includes <chrome/page.hpp> of chrome, which lies above common"
  FILE "src/common/json.hpp" "#include \"chrome/page.hpp\"\n#include \"platform/process.hpp\""
  UNITS "set(UNIT_common_DEPS platform chrome)")
case(test_includes_above_its_package "tests/chrome/page_test.cpp: includes <app/window.hpp> of app"
  FILE "tests/chrome/page_test.cpp" "#include \"chrome/page.hpp\"\n#include \"app/window.hpp\""
  UNITS "set(PINEMOTH_LAYERS platform common chrome app)\nset(UNIT_tests_chrome_DEPS chrome app)")
case(os_header_outside_platform "src/chrome/page.cpp: includes the operating system header <fcntl.h>"
  FILE "src/chrome/page.cpp" "#include \"common/json.hpp\"\n  #  include <fcntl.h>")
case(os_header_in_a_subfolder "src/common/detail/file.cpp: includes the operating system header <sys/stat.h>"
  FILE "src/common/detail/file.cpp" "#include <sys/stat.h>")
case(windows_header_in_any_case "includes the operating system header <Windows.h>"
  FILE "src/common/text.cpp" "#ifdef _WIN32\n#include <Windows.h>\n#endif")
case(windows_api_header "includes the operating system header <shellapi.h>"
  FILE "src/common/text.cpp" "#include <shellapi.h>")
case(os_header_in_a_named_file pass
  FILE "src/chrome/files_linux.cpp" "#include <fcntl.h>"
  UNITS "set(UNIT_chrome_OS_EXEMPT src/chrome/files_linux.cpp)")
case(standard_regex_in_the_program "src/common/text.cpp: includes <regex>: the program's one regular expression engine"
  FILE "src/common/text.cpp" "#include <regex>")
case(standard_regex_in_a_test pass
  FILE "tests/chrome/form_test.cpp" "#include <regex>")
case(commented_include_is_no_include pass
  FILE "src/common/text.cpp" "// #include <unistd.h>\n#include <cstdio>\n#include <unicode/uchar.h>")
case(undeclared_package "src/chrome: includes platform but its CMake DEPS do not name it"
  FILE "src/chrome/launch.cpp" "#include \"platform/process.hpp\"")
case(declared_but_unused "src/common: its CMake DEPS name platform, which none of its files includes"
  FILE "src/common/json.hpp" "#include <vector>")
case(test_suite_declares_exactly "tests/chrome: includes common but its CMake DEPS do not name it"
  FILE "tests/chrome/json_test.cpp" "#include \"common/json.hpp\"")
case(package_includes_test_support "src/chrome/page.cpp: includes the test support <support/temp_dir.hpp>"
  FILE "src/chrome/page.cpp" "#include \"common/json.hpp\"\n#include \"support/temp_dir.hpp\"")

if(failures)
  message(FATAL_ERROR "Layer check cases failed:${failures}")
endif()
message(STATUS "All layer check cases behaved")
