#pragma once
// The test process's environment: setting a variable, and telling whether the tests run under Wine.
#include <cstdlib>
#include <string>

namespace pinemoth::test {

inline void set_environment(const std::string& name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name.c_str(), value.c_str());
#else
  ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

inline void unset_environment(const std::string& name) {
#ifdef _WIN32
  _putenv_s(name.c_str(), "");  // an empty value removes the variable there
#else
  ::unsetenv(name.c_str());
#endif
}

// True when the Windows build's tests run under Wine (scripts/test-windows.sh says so), where a few
// behaviours of the Linux programs that Wine starts cannot be seen.
inline bool under_wine() {
  const char* flag = std::getenv("PINEMOTH_UNDER_WINE");
  return flag != nullptr && *flag != '\0' && std::string(flag) != "0";
}

// Why a Chromium that the program itself started cannot be closed by it under Wine.
inline constexpr const char* unclosable_under_wine =
    "under Wine the Chromium that the program starts is a Linux process, to which Wine gives no "
    "process handle, so neither its end can be awaited nor taskkill end it";

// A program that starts and ends at once, whatever arguments it is given.
inline std::string program_that_ends_at_once() {
#ifdef _WIN32
  const char* root = std::getenv("SystemRoot");
  return std::string(root != nullptr && *root != '\0' ? root : "C:\\Windows") + "\\System32\\hostname.exe";
#else
  return "/bin/true";
#endif
}

}  // namespace pinemoth::test

// Skips the running test under Wine, with the reason printed.
#define PINEMOTH_SKIP_UNDER_WINE(reason)                      \
  do {                                                        \
    if (::pinemoth::test::under_wine()) GTEST_SKIP() << reason; \
  } while (false)
