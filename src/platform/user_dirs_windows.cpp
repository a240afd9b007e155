// Placeholder until the Windows half of the user folders lands: enough for the Windows build to
// link and its tests to find their folders.
#include "platform/user_dirs.hpp"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace pinemoth::platform {

std::filesystem::path local_app_data_dir() {
  if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local != nullptr && *local != L'\0') return local;
  if (const wchar_t* home = _wgetenv(L"USERPROFILE"); home != nullptr && *home != L'\0') {
    return std::filesystem::path(home) / "AppData" / "Local";
  }
  return std::filesystem::current_path();
}

std::filesystem::path executable_dir() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    name.resize(name.size() * 2);
  }
  return std::filesystem::path(name).parent_path();
}

}  // namespace pinemoth::platform
