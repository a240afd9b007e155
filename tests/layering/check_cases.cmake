# cmake -DCHECK=<check_layers.cmake> -DWORK=<scratch folder> -P check_cases.cmake
# Each case lays out a three-layer tree (platform, common, chrome) plus a test suite, changes one
# thing and runs the layer check on it; the check must pass, or fail naming the broken rule.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/outcome.cmake)

set(failures "")

# case(<name> <expected: pass or a text of the failure> [FILE <path> <content>]... [UNITS <text>])
function(case name expected)
  cmake_parse_arguments(C "" "UNITS" "FILE" ${ARGN})
  set(root ${WORK}/${name})
  file(REMOVE_RECURSE ${root})
  set(files
    "src/platform/process.cpp" "#include <unistd.h>\n#include <sys/wait.h>\n#include \"platform/process.hpp\""
    "src/platform/process.hpp" "#pragma once\n#include <string>"
    "src/common/json.hpp" "#include <vector>\n#include <nlohmann/json.hpp>\n#include \"platform/process.hpp\""
    "src/chrome/page.hpp" "#pragma once\n#include \"common/json.hpp\""
    "src/chrome/page.cpp" "#include \"chrome/page.hpp\"\n#include <boost/beast.hpp>\n#include \"common/json.hpp\""
    "tests/chrome/page_test.cpp" "#include <gtest/gtest.h>\n#include <sys/socket.h>\n#include \"support/temp_dir.hpp\"\n#include \"chrome/page.hpp\""
    "tests/support/temp_dir.hpp" "#pragma once\n#include <filesystem>\n#include <unistd.h>"
    ${C_FILE})
  while(files)
    list(POP_FRONT files path content)
    file(WRITE ${root}/${path} "${content}\n")
  endwhile()
  set(units [[
set(PINEMOTH_LAYERS "platform;common;chrome")
set(PINEMOTH_UNITS "platform;common;chrome;tests_chrome;support")
set(PINEMOTH_SOURCE_ROOTS "src;tests;bench")
set(UNIT_platform_DIR src/platform)
set(UNIT_platform_LAYER platform)
set(UNIT_platform_SELF platform)
set(UNIT_platform_OS_ALLOWED ON)
set(UNIT_common_DIR src/common)
set(UNIT_common_LAYER common)
set(UNIT_common_SELF common)
set(UNIT_common_DEPS platform)
set(UNIT_common_EXTERNAL nlohmann_json::nlohmann_json ICU::uc)
set(UNIT_chrome_DIR src/chrome)
set(UNIT_chrome_LAYER chrome)
set(UNIT_chrome_SELF chrome)
set(UNIT_chrome_DEPS common)
set(UNIT_chrome_EXTERNAL Boost::headers)
set(UNIT_tests_chrome_DIR tests/chrome)
set(UNIT_tests_chrome_LAYER chrome)
set(UNIT_tests_chrome_TEST ON)
set(UNIT_tests_chrome_OS_ALLOWED ON)
set(UNIT_tests_chrome_DEPS chrome)
set(UNIT_support_DIR tests/support)
set(UNIT_support_LAYER common)
set(UNIT_support_SELF support)
set(UNIT_support_TEST ON)
set(UNIT_support_SUPPORT ON)
set(UNIT_support_OS_ALLOWED ON)
set(DEPENDENCY_nlohmann_json__nlohmann_json_HEADERS [==[nlohmann/.*]==])
set(DEPENDENCY_ICU__uc_HEADERS [==[unicode/.*]==])
set(DEPENDENCY_Boost__headers_HEADERS [==[boost/.*]==])
set(DEPENDENCY_SQLite__SQLite3_HEADERS [==[sqlite3\.h]==])
]])
  file(WRITE ${root}/units.cmake "${units}${C_UNITS}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DUNITS=${root}/units.cmake -DROOT=${root} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  expect_outcome(${name} "${expected}" "${result}" "${out}")
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

case(clean_tree pass)
case(lower_includes_higher "src/common/json.hpp: includes <chrome/page.hpp> of chrome, which lies above common"
  FILE "src/common/json.hpp" "#include \"chrome/page.hpp\"\n#include \"platform/process.hpp\""
  UNITS "set(UNIT_common_DEPS platform chrome)")
set(app_unit "set(PINEMOTH_LAYERS platform common chrome app)\nlist(APPEND PINEMOTH_UNITS app)\nset(UNIT_app_DIR src/app)\nset(UNIT_app_LAYER app)\nset(UNIT_app_SELF app)")
set(app_window "src/app/window.hpp" "#pragma once")
case(test_includes_above_its_package "tests/chrome/page_test.cpp: includes <app/window.hpp> of app"
  FILE "tests/chrome/page_test.cpp" "#include \"chrome/page.hpp\"\n#include \"app/window.hpp\"" ${app_window}
  UNITS "${app_unit}\nset(UNIT_tests_chrome_DEPS chrome app)")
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


# What an include names is the file it reaches: beside the including file, then below src/.
case(relative_include_above "src/common/json.hpp: includes <../chrome/page.hpp> of chrome, which lies above common"
  FILE "src/common/json.hpp" "#include \"../chrome/page.hpp\"\n#include \"platform/process.hpp\""
  UNITS "set(UNIT_common_DEPS platform chrome)")
case(relative_include_of_a_package_below_is_counted "src/chrome: includes platform but its CMake DEPS do not name it"
  FILE "src/chrome/launch.cpp" "#include \"../platform/process.hpp\"")
case(include_beside_the_file pass
  FILE "src/chrome/launch.cpp" "#include \"page.hpp\"")
case(include_of_no_file_of_ours "src/chrome/launch.cpp: includes <common/missing.hpp>, which names no file of ours"
  FILE "src/chrome/launch.cpp" "#include \"common/missing.hpp\"")
case(include_by_absolute_path "src/chrome/launch.cpp: includes </usr/include/unistd.h> by an absolute path"
  FILE "src/chrome/launch.cpp" "#include \"/usr/include/unistd.h\"")
case(include_through_a_macro "src/chrome/launch.cpp: includes the operating system header <getopt.h>"
  FILE "src/chrome/launch.cpp" "#define OPTIONS_HEADER <getopt.h>\n#include OPTIONS_HEADER")
case(include_through_a_macro_of_our_own pass
  FILE "src/chrome/launch.cpp" "#define PAGE_HEADER \"chrome/page.hpp\"\n#include PAGE_HEADER")
case(include_through_an_unseen_macro "src/chrome/launch.cpp: includes through the macro FROM_ELSEWHERE"
  FILE "src/chrome/launch.cpp" "#include FROM_ELSEWHERE")
case(include_the_check_cannot_read "src/chrome/launch.cpp: an include the check cannot read"
  FILE "src/chrome/launch.cpp" "#include \\\n<unistd.h>")
case(package_includes_test_code "src/chrome/page.cpp: includes the test code <chrome/page_fixture.hpp>"
  FILE "tests/chrome/page_fixture.hpp" "#pragma once"
       "src/chrome/page.cpp" "#include \"common/json.hpp\"\n#include \"chrome/page_fixture.hpp\"")

# Any angle-bracket header that is neither the standard library's nor a named dependency's is the
# operating system's.
foreach(header getopt.h endian.h link.h fileapi.h processthreadsapi.h cxxabi.h ext/stdio_filebuf.h)
  string(MAKE_C_IDENTIFIER "${header}" id)
  case(unlisted_os_header_${id} "src/chrome/page.cpp: includes the operating system header <${header}>"
    FILE "src/chrome/page.cpp" "#include \"common/json.hpp\"\n#include <${header}>")
endforeach()
case(standard_c_and_cpp_headers pass
  FILE "src/chrome/page.cpp" "#include \"common/json.hpp\"\n#include <cstdio>\n#include <stdint.h>\n#include <span>\n#include <expected>")
case(dependency_not_named "src/chrome/page.cpp: includes the operating system header <sqlite3.h>"
  FILE "src/chrome/page.cpp" "#include \"common/json.hpp\"\n#include <sqlite3.h>")
case(dependency_named_by_the_unit pass
  FILE "src/chrome/page.cpp" "#include \"common/json.hpp\"\n#include <sqlite3.h>"
  UNITS "list(APPEND UNIT_chrome_EXTERNAL SQLite::SQLite3)")
case(dependency_named_by_a_package_below pass
  FILE "src/chrome/page.cpp" "#include \"common/json.hpp\"\n#include <unicode/uchar.h>")

# Every unit has a bound, and every source file lies in a unit.
case(test_support_is_bounded "tests/support/temp_dir.hpp: includes <chrome/page.hpp> of chrome, which lies above common"
  FILE "tests/support/temp_dir.hpp" "#include \"chrome/page.hpp\""
  UNITS "set(UNIT_support_DEPS chrome)")
case(unit_without_a_layer "tests/support: has no layer to bound its includes"
  UNITS "set(UNIT_support_LAYER \"\")")
case(file_outside_every_unit "bench/run.cpp: lies in no unit of the layer check"
  FILE "bench/run.cpp" "#include <unistd.h>")

if(failures)
  message(FATAL_ERROR "Layer check cases failed:${failures}")
endif()
message(STATUS "All layer check cases behaved")
