# Cross-builds for 64-bit Windows with Debian's mingw-w64, POSIX-threads variant (the win32 variant
# has no std::mutex). PINEMOTH_WINDOWS_PREFIX names the folder of the cross-built third-party
# libraries (scripts/build-windows.sh makes it); only it and mingw's own sysroot are searched, so
# no Linux header or library from /usr can slip into the Windows build.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingw_triplet x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

# Try-compiles see the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PINEMOTH_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet} ${PINEMOTH_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Boost is used for its headers alone, which sit in the prefix as a link to Debian's tree.
set(Boost_NO_BOOST_CMAKE ON)
set(Boost_NO_SYSTEM_PATHS ON)
if(PINEMOTH_WINDOWS_PREFIX)
  set(BOOST_INCLUDEDIR ${PINEMOTH_WINDOWS_PREFIX}/include)
endif()

# Programs run under Wine when CMake or CTest needs to start one (gtest_discover_tests does).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
