/*
 * Converts text with ICU in two passes: the first, given no buffer, only measures, and the second
 * fills a string of exactly that length.
 */
#include "platform/wide_text.hpp"

#include <unicode/ustring.h>

#include <cstdint>
#include <stdexcept>

namespace pinemoth::platform {
namespace {

// ICU counts lengths in int32_t, so longer text is refused before the narrowing cast.
constexpr auto longest = static_cast<std::size_t>(INT32_MAX);

}  // namespace

std::u16string utf8_to_utf16(std::string_view text) {
  if (text.size() > longest) throw std::invalid_argument("text too long for the system");
  const auto size = static_cast<int32_t>(text.size());
  // A negative substitute makes every malformed sequence an error rather than a replacement.
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), size, U_SENTINEL, nullptr, &status);
  // With no buffer, any non-empty result reports an overflow, which here only means that the
  // length is known.
  if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) throw std::invalid_argument("text is not valid UTF-8");
  std::u16string wide(static_cast<std::size_t>(length), u'\0');
  // ICU does nothing when handed a failed status, so the overflow must be cleared before the
  // second pass.
  status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(wide.data(), length, &length, text.data(), size, U_SENTINEL, nullptr, &status);
  if (U_FAILURE(status)) throw std::invalid_argument("text is not valid UTF-8");
  return wide;
}

std::string utf16_to_utf8(std::u16string_view text) {
  // One UTF-16 unit becomes at most three UTF-8 bytes (a surrogate pair makes four from two
  // units), so this bound keeps the output length within int32_t.
  if (text.size() > longest / 3) throw std::invalid_argument("text too long for the system");
  const auto size = static_cast<int32_t>(text.size());
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strToUTF8WithSub(nullptr, 0, &length, text.data(), size, 0xFFFD, nullptr, &status);
  if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) throw std::invalid_argument("text is not valid UTF-16");
  std::string narrow(static_cast<std::size_t>(length), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8WithSub(narrow.data(), length, &length, text.data(), size, 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) throw std::invalid_argument("text is not valid UTF-16");
  return narrow;
}

}  // namespace pinemoth::platform
