#pragma once
// The Windows side of the platform layer speaks UTF-16 to the system and UTF-8 to the rest of the
// program; every crossing goes through these two. Only the *_windows.cpp files use them.
#include <string>
#include <string_view>

namespace pinemoth::platform {

// UTF-8 to UTF-16. Throws std::invalid_argument when `text` is not valid UTF-8: a name or an
// argument with a byte that was silently replaced would name something else.
std::wstring to_wide(std::string_view text);

// UTF-16 to UTF-8; a lone surrogate (possible in file names) becomes U+FFFD.
std::string to_utf8(std::wstring_view text);

}  // namespace pinemoth::platform
