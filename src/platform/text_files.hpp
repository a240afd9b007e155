#pragma once
#include <string_view>

namespace pinemoth::platform {

// The line ending of text files that people open on this platform.
#ifdef _WIN32
inline constexpr std::string_view text_line_ending = "\r\n";
#else
inline constexpr std::string_view text_line_ending = "\n";
#endif

}  // namespace pinemoth::platform
