/*
 * Each conversion calls the system twice, to measure and then to fill; empty text returns early
 * because those calls reject a zero length.
 */
#include "platform/wide_text.hpp"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace pinemoth::platform {

std::wstring to_wide(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > INT_MAX) throw std::invalid_argument("text too long for the system");
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  // MB_ERR_INVALID_CHARS makes the measuring call return 0 on a malformed byte sequence.
  if (length == 0) throw std::invalid_argument("text is not valid UTF-8");
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
  return wide;
}

std::string to_utf8(std::wstring_view text) {
  if (text.empty()) return {};
  // One UTF-16 unit becomes at most three UTF-8 bytes (a surrogate pair, two units, becomes four),
  // so the measured length still fits an int.
  if (text.size() > INT_MAX / 3) throw std::invalid_argument("text too long for the system");
  const int size = static_cast<int>(text.size());
  // Without WC_ERR_INVALID_CHARS a lone surrogate is replaced rather than refused.
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

}  // namespace pinemoth::platform
