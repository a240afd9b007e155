#pragma once
// Text lookup: an interface text, written in the code as its catalog key, in the interface
// language. Exact catalog matches come first; a text that appends a detail (a path, an account,
// an error's text) to a long enough catalog phrase has only that phrase translated. Nothing is
// ever replaced word by word, and a text that is no key comes back unchanged.
#include <string>
#include <string_view>

#include "common/json.hpp"

namespace pinemoth::i18n {

// Whether the result gets the right-to-left display preparation of display_text. A caller that
// still composes the result with other text asks for ApplyBidi::no and prepares the whole text
// once afterwards.
enum class ApplyBidi : bool { no = false, yes = true };

// `language` outside LANGUAGES counts as "en", the display preparation included. Raises only what
// the display preparation raises (RTLProcessingError, for "fa" and "ar").
std::string translate(std::string_view value, std::string_view language = "en",
                      ApplyBidi apply_bidi = ApplyBidi::yes);
inline std::string translate(const std::string& value, std::string_view language = "en",
                             ApplyBidi apply_bidi = ApplyBidi::yes) {
  return translate(std::string_view(value), language, apply_bidi);
}
inline std::string translate(const char* value, std::string_view language = "en",
                             ApplyBidi apply_bidi = ApplyBidi::yes) {
  return translate(std::string_view(value), language, apply_bidi);
}
// A value that is no text comes back unchanged, without display preparation.
common::Json translate(const common::Json& value, std::string_view language = "en",
                       ApplyBidi apply_bidi = ApplyBidi::yes);

}  // namespace pinemoth::i18n
