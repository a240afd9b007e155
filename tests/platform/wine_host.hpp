#pragma once
// Windows tests run under Wine here; a few behaviours of Wine differ from Windows itself.
#include <windows.h>

namespace pinemoth::platform::test_host {

inline bool runs_under_wine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace pinemoth::platform::test_host
