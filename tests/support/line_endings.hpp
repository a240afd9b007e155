#pragma once
// Texts that the program writes for people to open carry the platform's line ending.
#include <string>
#include <string_view>

#include "platform/text_files.hpp"

namespace pinemoth::test {

// `text` with each "\n" written as this platform's line ending.
inline std::string with_platform_line_endings(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += platform::text_line_ending;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace pinemoth::test
