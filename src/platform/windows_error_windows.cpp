/*
 * Has Windows allocate the message, copies and frees it, then trims the copy and converts it to
 * UTF-8.
 */
#include "platform/windows_error.hpp"

#include <windows.h>

#include "platform/wide_text.hpp"

namespace pinemoth::platform::detail {

std::string system_error_text(unsigned long error) {
  wchar_t* buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system stores a pointer through this argument, hence
  // the cast; inserts such as %1 stay unexpanded because no arguments are passed.
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length > 0 ? std::wstring(buffer, length) : std::wstring();
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  if (text.empty()) return "system error " + std::to_string(error);
  return to_utf8(text);
}

}  // namespace pinemoth::platform::detail
