#pragma once
// Conversions between the UTF-8 text the rest of the system passes around and the code points that
// shaping and reordering work on.
#include <string>
#include <string_view>

namespace pinemoth::i18n {

// Malformed UTF-8 becomes U+FFFD, one per malformed sequence.
std::u32string to_code_points(std::string_view text);
std::string to_utf8(std::u32string_view code_points);

}  // namespace pinemoth::i18n
