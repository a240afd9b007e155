# cmake -DUNITS=<file> -DROOT=<folder> [-DSTAMP=<file>] -P check_layers.cmake
#
# Reads every #include of the source units that <file> describes, finds the file that it names as
# the compiler would (beside the including file for a quoted name, then below src/ and, for test
# code, tests/; through a macro by the macro's #define in the same file), and fails when
#  - a unit includes a package above its layer (the order is PINEMOTH_LAYERS, bottom up),
#  - a unit's internal DEPS differ from the packages its includes use (none missing, none extra),
#  - code other than tests includes test code, or anything includes a file of a unit that no other
#    unit uses (a benchmark, a fuzzer),
#  - a unit that bans them includes an operating system header: every angle-bracket header that is
#    neither the standard library's nor one of a dependency that the unit's CMake target names
#    (directly or through the packages it names) counts as one; that code belongs in src/platform/,
#  - the program includes <regex>: its one regular expression engine is ICU's,
#  - an include cannot be followed: an absolute path, a name that is no file of ours although it
#    starts like one, a macro without its definition, a directive of another form.
# On success the stamp file is touched, so that the build runs the check again only after a
# source changed.
#
# The units file sets PINEMOTH_LAYERS, PINEMOTH_UNITS, PINEMOTH_SOURCE_ROOTS (the folders, relative
# to ROOT, each of whose source files must lie in some unit), and for each unit U:
#   UNIT_U_DIR    its folder, relative to ROOT
#   UNIT_U_LAYER  the package whose layer bounds its includes; every unit has one
#   UNIT_U_SELF   the include prefix of its own headers
#   UNIT_U_DEPS   the packages of our own that its CMake target names
#   UNIT_U_EXTERNAL  the other dependencies (CMake targets) that it names
#   UNIT_U_TEST   ON for test code, which may include the test support and other suites' helpers
#   UNIT_U_SUPPORT  ON for the test support
#   UNIT_U_OS_ALLOWED  ON where operating system headers belong (the platform layer, test code)
#   UNIT_U_OS_EXEMPT   other files (relative to ROOT) that may include them
# and for each dependency D (its name made a C identifier) DEPENDENCY_D_HEADERS, the regular
# expressions of the headers that it brings, each matched against a whole name.
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED UNITS OR NOT DEFINED ROOT)
  message(FATAL_ERROR "check_layers.cmake needs -DUNITS=<file> and -DROOT=<folder>")
endif()
include(${UNITS})
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

# Operating system interfaces that share a name with no standard header but are well known, kept so
# that a C header of POSIX's (signal.h) is not taken for the standard C library's.
set(os_header_patterns
  "^(sys|arpa|netinet|net|linux|asm|bits|mach|fontconfig|X11|CoreFoundation)/"
  "^(unistd|fcntl|dirent|signal|spawn|pthread|poll|dlfcn|pwd|grp|termios|netdb|semaphore|sched|syslog|wait|utime|utmpx|aio|glob|fnmatch|ftw|wordexp|libgen|langinfo|mqueue|strings|execinfo|err|error|ifaddrs|paths|pty|mntent|shadow|malloc|alloca|features|regex)\\.h$"
  "^win[a-z0-9_]*\\.h$")

# The C++ standard library (to C++23) and the C standard library (to C17).
set(standard_headers
  algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex concepts
  condition_variable coroutine deque exception execution expected filesystem flat_map flat_set
  format forward_list fstream functional future generator initializer_list iomanip ios iosfwd
  iostream istream iterator latch limits list locale map mdspan memory memory_resource mutex new
  numbers numeric optional ostream print queue random ranges ratio regex scoped_allocator semaphore
  set shared_mutex source_location span spanstream sstream stack stacktrace stdexcept stdfloat
  stop_token streambuf string string_view strstream syncstream system_error thread tuple
  type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
  version
  cassert ccomplex cctype cerrno cfenv cfloat cinttypes ciso646 climits clocale cmath csetjmp
  csignal cstdalign cstdarg cstdbool cstddef cstdint cstdio cstdlib cstring ctgmath ctime cuchar
  cwchar cwctype
  assert.h complex.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h locale.h math.h
  setjmp.h stdalign.h stdarg.h stdatomic.h stdbool.h stddef.h stdint.h stdio.h stdlib.h
  stdnoreturn.h string.h tgmath.h threads.h time.h uchar.h wchar.h wctype.h)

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

# The dependencies that `unit` names, directly or through the packages that it names.
function(reachable_dependencies unit out)
  set(seen "")
  set(pending ${unit})
  set(found "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    list(APPEND found ${UNIT_${current}_EXTERNAL})
    foreach(package ${UNIT_${current}_DEPS})
      if(DEFINED UNIT_${package}_DIR)
        list(APPEND pending ${package})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES found)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The unit whose folder holds `file` (relative to ROOT), the innermost one; empty for none.
function(owner_of file out)
  set(best "")
  set(best_length -1)
  foreach(candidate ${PINEMOTH_UNITS})
    set(dir "${UNIT_${candidate}_DIR}")
    string(LENGTH "${dir}" length)
    string(FIND "${file}" "${dir}/" at)
    if(at EQUAL 0 AND length GREATER best_length)
      set(best ${candidate})
      set(best_length ${length})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# The file of the tree that `name` names when `file` includes it (quoted: `quoted` is TRUE), as a
# path relative to ROOT; empty when it names none. Only test code has tests/ among its include
# folders, but a file there is looked for in every unit, so that an include of test code from
# elsewhere is named as such.
function(resolve file name quoted out)
  set(places "")
  if(quoted)
    get_filename_component(folder "${ROOT}/${file}" DIRECTORY)
    list(APPEND places "${folder}")
  endif()
  list(APPEND places "${ROOT}/src" "${ROOT}/tests")
  foreach(place ${places})
    cmake_path(SET candidate NORMALIZE "${place}/${name}")
    if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
      file(RELATIVE_PATH relative "${ROOT}" "${candidate}")
      if(NOT relative MATCHES "^\\.\\./")
        set(${out} "${relative}" PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(problems "")
foreach(unit ${PINEMOTH_UNITS})
  set(dir "${UNIT_${unit}_DIR}")
  set(layer "${UNIT_${unit}_LAYER}")
  set(is_test "${UNIT_${unit}_TEST}")
  if(NOT layer)
    list(APPEND problems "${dir}: has no layer to bound its includes")
    continue()
  endif()
  list(FIND PINEMOTH_LAYERS "${layer}" bound)
  reachable_dependencies(${unit} dependencies)
  set(dependency_patterns "")
  foreach(dependency ${dependencies})
    string(MAKE_C_IDENTIFIER "${dependency}" id)
    list(APPEND dependency_patterns ${DEPENDENCY_${id}_HEADERS})
  endforeach()

  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${dir}/*.cpp ${ROOT}/${dir}/*.hpp ${ROOT}/${dir}/*.h)
  list(SORT files)
  set(used "")
  foreach(file ${files})
    file(STRINGS ${ROOT}/${file} directives REGEX "^[ \t]*#[ \t]*(include|define)")
    # What the file's macros stand for, for includes written through one.
    set(macros "")
    foreach(line ${directives})
      if(line MATCHES "^[ \t]*#[ \t]*define[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]+([<\"][^>\"]+[>\"])")
        set(macro_${CMAKE_MATCH_1} "${macro_${CMAKE_MATCH_1}};${CMAKE_MATCH_2}")
        list(APPEND macros ${CMAKE_MATCH_1})
      endif()
    endforeach()

    foreach(line ${directives})
      if(NOT line MATCHES "^[ \t]*#[ \t]*include(_next)?")
        continue()
      endif()
      set(written "")
      if(line MATCHES "^[ \t]*#[ \t]*include(_next)?[ \t]*([<\"][^>\"]+[>\"])")
        set(written "${CMAKE_MATCH_2}")
      elseif(line MATCHES "^[ \t]*#[ \t]*include(_next)?[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]*(//.*|/\\*.*)?$")
        set(macro "${CMAKE_MATCH_2}")
        if(macro IN_LIST macros)
          set(written "${macro_${macro}}")
        else()
          list(APPEND problems "${file}: includes through the macro ${macro}, whose definition the check cannot see: name the header")
          continue()
        endif()
      else()
        list(APPEND problems "${file}: an include the check cannot read: ${line}")
        continue()
      endif()

      foreach(form ${written})
        string(SUBSTRING "${form}" 0 1 opening)
        string(LENGTH "${form}" form_length)
        math(EXPR name_length "${form_length} - 2")
        string(SUBSTRING "${form}" 1 ${name_length} header)
        set(quoted FALSE)
        if(opening STREQUAL "\"")
          set(quoted TRUE)
        endif()
        if(IS_ABSOLUTE "${header}" OR header MATCHES "^[A-Za-z]:")
          list(APPEND problems "${file}: includes <${header}> by an absolute path")
          continue()
        endif()

        resolve("${file}" "${header}" ${quoted} target)
        if(target)
          owner_of("${target}" owner)
          if(owner STREQUAL unit)
            continue()
          endif()
          if(NOT owner)
            list(APPEND problems "${file}: includes <${header}> (${target}), which belongs to no unit of the build")
            continue()
          endif()
          if(UNIT_${owner}_SUPPORT)
            if(NOT is_test)
              list(APPEND problems "${file}: includes the test support <${header}>")
            endif()
            continue()
          endif()
          list(FIND PINEMOTH_LAYERS "${owner}" rank)
          if(UNIT_${owner}_TEST AND is_test)
            # Another suite's helpers count as the package whose tests they serve.
            list(FIND PINEMOTH_LAYERS "${UNIT_${owner}_LAYER}" rank)
          elseif(UNIT_${owner}_TEST)
            list(APPEND problems "${file}: includes the test code <${header}> (${target})")
            continue()
          endif()
          if(rank LESS 0)
            list(APPEND problems "${file}: includes <${header}> (${target}) of ${UNIT_${owner}_DIR}, which no other unit may use")
            continue()
          endif()
          list(GET PINEMOTH_LAYERS ${rank} package)
          if(rank GREATER bound)
            list(APPEND problems "${file}: includes <${header}> of ${package}, which lies above ${layer}")
          endif()
          list(APPEND used ${package})
          continue()
        endif()

        # Not a file of ours. A name that starts like one of ours is a mistake, not a header of
        # the system.
        string(REGEX MATCH "^[^/]+" first "${header}")
        set(ours ${PINEMOTH_LAYERS})
        foreach(candidate ${PINEMOTH_UNITS})
          list(APPEND ours "${UNIT_${candidate}_SELF}")
        endforeach()
        if(header MATCHES "/" AND first IN_LIST ours)
          list(APPEND problems "${file}: includes <${header}>, which names no file of ours")
          continue()
        endif()
        if(header STREQUAL "regex" AND NOT is_test)
          list(APPEND problems "${file}: includes <regex>: the program's one regular expression engine is ICU's (unicode/regex.h)")
          continue()
        endif()
        if(UNIT_${unit}_OS_ALLOWED OR file IN_LIST UNIT_${unit}_OS_EXEMPT)
          continue()
        endif()
        is_os_header("${header}" os)
        if(NOT os AND header IN_LIST standard_headers)
          continue()
        endif()
        set(of_a_dependency FALSE)
        foreach(pattern ${dependency_patterns})
          if(header MATCHES "^(${pattern})$")
            set(of_a_dependency TRUE)
          endif()
        endforeach()
        if(NOT os AND of_a_dependency)
          continue()
        endif()
        list(APPEND problems "${file}: includes the operating system header <${header}> (neither the standard library nor a dependency that its CMake target names): that code belongs in src/platform/")
      endforeach()
    endforeach()
    foreach(macro ${macros})
      unset(macro_${macro})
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

# Every source file of the tree is held to some unit's bounds.
foreach(source_root ${PINEMOTH_SOURCE_ROOTS})
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${source_root}/*.cpp ${ROOT}/${source_root}/*.hpp
       ${ROOT}/${source_root}/*.h)
  foreach(source ${sources})
    owner_of("${source}" owner)
    if(NOT owner)
      list(APPEND problems "${source}: lies in no unit of the layer check, so nothing bounds its includes")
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
