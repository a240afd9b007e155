#pragma once
// The Windows side of the platform layer speaks UTF-16 to the system and UTF-8 to the rest of the
// program; every crossing goes through these. The crossing itself is plain text work, done by ICU
// (as the program's UTF-8 walking is), so it runs, and is tested, on every platform; only the
// *_windows.cpp files speak to the system in UTF-16.
#include <string>
#include <string_view>

namespace pinemoth::platform {

// UTF-8 to UTF-16. Throws std::invalid_argument when `text` is not valid UTF-8: a name or an
// argument with a byte that was silently replaced would name something else.
std::u16string utf8_to_utf16(std::string_view text);

// UTF-16 to UTF-8; a lone surrogate (possible in file names) becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);

#ifdef _WIN32
// The same in the system's own form: its wchar_t is a UTF-16 unit.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

inline std::wstring to_wide(std::string_view text) {
  const std::u16string wide = utf8_to_utf16(text);
  return std::wstring(wide.begin(), wide.end());
}

inline std::string to_utf8(std::wstring_view text) {
  return utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}
#endif

}  // namespace pinemoth::platform
