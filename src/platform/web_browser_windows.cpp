#include "platform/web_browser.hpp"

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace pinemoth::platform {

void open_in_default_browser(const std::string& url) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, url.data(), static_cast<int>(url.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, url.data(), static_cast<int>(url.size()), wide.data(), length);
  // The shell's own "open" verb picks the user's browser; its answer is not examined, as on other
  // platforms a browser that does not come up is not.
  ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace pinemoth::platform
