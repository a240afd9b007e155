# cmake -DUNITS=<file> -DROOT=<folder> [-DSTAMP=<file>] -P check_layers.cmake
#
# Reads every #include of the source units that <file> describes and fails when
#  - a unit includes a package above its layer (the order is PINEMOTH_LAYERS, bottom up),
#  - a unit's internal DEPS differ from the packages its includes use (none missing, none extra),
#  - a unit that bans them includes an operating system header: that code belongs in src/platform/,
#  - the program includes <regex>: its one regular expression engine is ICU's.
# On success the stamp file is touched, so that the build runs the check again only after a
# source changed.
#
# The units file sets PINEMOTH_LAYERS and PINEMOTH_UNITS, and for each unit U:
#   UNIT_U_DIR    its folder, relative to ROOT
#   UNIT_U_LAYER  the package whose layer bounds its includes; empty for no bound
#   UNIT_U_SELF   the include prefix of its own headers
#   UNIT_U_DEPS   the packages of our own that its CMake target names
#   UNIT_U_TEST   ON for test code, which may include support/
#   UNIT_U_OS_ALLOWED  ON where operating system headers belong (the platform layer, test code)
#   UNIT_U_OS_EXEMPT   other files (relative to ROOT) that may include them
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED UNITS OR NOT DEFINED ROOT)
  message(FATAL_ERROR "check_layers.cmake needs -DUNITS=<file> and -DROOT=<folder>")
endif()
include(${UNITS})
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

# Operating system interfaces: POSIX and Linux, Windows, and the system libraries that only one of
# the two platforms has. Standard C and C++ headers and the portable libraries are not named here.
set(os_header_patterns
  "^(sys|arpa|netinet|net|linux|asm|bits|mach|fontconfig|X11|CoreFoundation)/"
  "^(unistd|fcntl|dirent|signal|spawn|pthread|poll|dlfcn|pwd|grp|termios|netdb|semaphore|sched|syslog|wait|utime|utmpx|aio|glob|fnmatch|ftw|wordexp|libgen|langinfo|mqueue|strings|execinfo|err|error|ifaddrs|paths|pty|mntent|shadow|malloc|alloca|features|regex)\\.h$"
  "^(windows|winsock|winsock2|ws2tcpip|shlobj|shellapi|shlwapi|shobjidl|shobjidl_core|knownfolders|objbase|combaseapi|propkey|propvarutil|tlhelp32|psapi|io|direct|process|conio|userenv|dwmapi|commctrl|wincrypt|winhttp|wininet|objidl|ole2|oleauto|versionhelpers|sddl|aclapi|lmcons)\\.h$"
  "^win[a-z0-9_]*\\.h$")

function(is_os_header header out)
  string(TOLOWER "${header}" lower)
  foreach(pattern ${os_header_patterns})
    if(lower MATCHES "${pattern}")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

set(problems "")
foreach(unit ${PINEMOTH_UNITS})
  set(dir "${UNIT_${unit}_DIR}")
  set(layer "${UNIT_${unit}_LAYER}")
  set(self "${UNIT_${unit}_SELF}")
  set(is_test "${UNIT_${unit}_TEST}")
  set(bound -1)
  if(layer)
    list(FIND PINEMOTH_LAYERS "${layer}" bound)
  endif()

  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${dir}/*.cpp ${ROOT}/${dir}/*.hpp ${ROOT}/${dir}/*.h)
  list(SORT files)
  set(used "")
  foreach(file ${files})
    file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" header "${line}")
      string(FIND "${header}" "/" slash)
      set(prefix "")
      if(slash GREATER 0)
        string(SUBSTRING "${header}" 0 ${slash} prefix)
      endif()

      if(prefix STREQUAL self AND NOT prefix STREQUAL "")
        continue()
      endif()
      if(prefix STREQUAL "support")
        if(NOT is_test)
          list(APPEND problems "${file}: includes the test support <${header}>")
        endif()
        continue()
      endif()
      list(FIND PINEMOTH_LAYERS "${prefix}" rank)
      if(rank GREATER_EQUAL 0)
        if(bound GREATER_EQUAL 0 AND rank GREATER bound)
          list(APPEND problems "${file}: includes <${header}> of ${prefix}, which lies above ${layer}")
        endif()
        list(APPEND used ${prefix})
        continue()
      endif()

      if(header STREQUAL "regex" AND NOT is_test)
        list(APPEND problems "${file}: includes <regex>: the program's one regular expression engine is ICU's (unicode/regex.h)")
      endif()
      if(NOT UNIT_${unit}_OS_ALLOWED AND NOT file IN_LIST UNIT_${unit}_OS_EXEMPT)
        is_os_header("${header}" os)
        if(os)
          list(APPEND problems "${file}: includes the operating system header <${header}>: that code belongs in src/platform/")
        endif()
      endif()
    endforeach()
  endforeach()

  list(REMOVE_DUPLICATES used)
  set(declared ${UNIT_${unit}_DEPS})
  foreach(package ${used})
    if(NOT package IN_LIST declared)
      list(APPEND problems "${dir}: includes ${package} but its CMake DEPS do not name it")
    endif()
  endforeach()
  foreach(package ${declared})
    if(NOT package IN_LIST used)
      list(APPEND problems "${dir}: its CMake DEPS name ${package}, which none of its files includes")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "The package layers are broken:\n  ${text}\n"
                      "Order, bottom up: ${PINEMOTH_LAYERS}")
endif()
if(DEFINED STAMP)
  file(TOUCH ${STAMP})
endif()
