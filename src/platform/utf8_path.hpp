#pragma once
// Paths from the program's UTF-8 text. A std::string given to std::filesystem::path is read in the
// system's narrow code page on Windows, so a name outside it (a Persian user name, say) would name
// another file; a path's own string() is UTF-8 there already.
#include <filesystem>
#include <string>
#include <string_view>

namespace pinemoth::platform {

inline std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace pinemoth::platform
