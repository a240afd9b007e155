#include "platform/user_dirs.hpp"

#include <windows.h>

#include <optional>
#include <string>

#include "platform/user_dirs_rules.hpp"

namespace pinemoth::platform {
namespace {

// Read in UTF-16: a user name outside the ANSI code page would not survive the narrow form.
std::optional<std::wstring> non_empty_variable(const wchar_t* name) {
  std::wstring value(64, L'\0');
  for (;;) {
    const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) return std::nullopt;  // unset, or set to the empty text
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);  // too small: `length` counts the terminating NUL too
  }
}

}  // namespace

std::filesystem::path local_app_data_dir() {
  return detail::windows_local_app_data(non_empty_variable, [] { return std::filesystem::current_path().wstring(); });
}

std::filesystem::path executable_dir() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return std::filesystem::current_path();
    // A name that filled the buffer may have been cut short.
    if (length < name.size()) {
      name.resize(length);
      return std::filesystem::path(name).parent_path();
    }
    if (name.size() >= 32768) return std::filesystem::current_path();  // the longest name Windows has
    name.resize(name.size() * 2);
  }
}

}  // namespace pinemoth::platform
