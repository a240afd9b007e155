#include "i18n/unicode_text.hpp"

#include "common/utf8.hpp"

namespace pinemoth::i18n {

std::u32string to_code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    out.push_back(common::utf8::next(text, pos).value_or(common::utf8::REPLACEMENT_CHARACTER));
  }
  return out;
}

std::string to_utf8(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size() * 2);
  // Something that is no code point (a surrogate, beyond U+10FFFF) is written as U+FFFD.
  for (const char32_t c : code_points) common::utf8::append(out, c);
  return out;
}

}  // namespace pinemoth::i18n
