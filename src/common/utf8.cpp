/*
 * Wraps ICU's UTF-8 macros for std::string_view and std::string. Reading reports a malformed
 * sequence as no value but still moves the position, so loops such as the one in count always
 * advance. Writing goes through put, which append calls with a small buffer.
 */
#include "common/utf8.hpp"

#include <unicode/utf8.h>

namespace pinemoth::common::utf8 {
namespace {

const uint8_t* bytes(std::string_view text) { return reinterpret_cast<const uint8_t*>(text.data()); }

}  // namespace

std::optional<char32_t> next(std::string_view text, std::size_t& pos) {
  UChar32 c = 0;
  auto i = static_cast<int32_t>(pos);
  U8_NEXT(bytes(text), i, static_cast<int32_t>(text.size()), c);
  pos = static_cast<std::size_t>(i);
  // ICU marks a malformed sequence with a negative code point; `pos` has already moved by then.
  if (c < 0) return std::nullopt;
  return static_cast<char32_t>(c);
}

std::optional<char32_t> previous(std::string_view text, std::size_t& pos, std::size_t begin) {
  UChar32 c = 0;
  auto i = static_cast<int32_t>(pos);
  U8_PREV(bytes(text), static_cast<int32_t>(begin), i, c);
  pos = static_cast<std::size_t>(i);
  if (c < 0) return std::nullopt;
  return static_cast<char32_t>(c);
}

std::size_t put(char* out, char32_t c) {
  auto* bytes = reinterpret_cast<uint8_t*>(out);
  int32_t length = 0;
  UBool error = false;
  U8_APPEND(bytes, length, U8_MAX_LENGTH, static_cast<UChar32>(c), error);
  if (error) {
    // Starts again at the first byte; a surrogate such as U+D800 thus yields the three bytes of
    // U+FFFD.
    length = 0;
    U8_APPEND_UNSAFE(bytes, length, REPLACEMENT_CHARACTER);
  }
  return static_cast<std::size_t>(length);
}

void append(std::string& out, char32_t c) {
  char buffer[U8_MAX_LENGTH];
  out.append(buffer, put(buffer, c));
}

std::size_t count(std::string_view text) {
  std::size_t code_points = 0;
  for (std::size_t pos = 0; pos < text.size(); ++code_points) next(text, pos);
  return code_points;
}

}  // namespace pinemoth::common::utf8
