#pragma once
// Preparation of Persian and Arabic text for the widgets, which draw text in the order they are
// given it: Persian digits become ASCII digits, Arabic-script letters take their joined
// presentation forms, and the characters are put into visual order with a right-to-left
// paragraph direction. Hindi text, where the toolkit does not shape Devanagari, has its pre-base
// vowel signs moved to where they are drawn. Text in every other language is shown as it is.
//
// Each string that reaches a widget gets this pass exactly once: `translate` applies it to its
// results, `display_text` to text that was composed or came from elsewhere.
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/json.hpp"

namespace pinemoth::i18n {

// Persian or Arabic text cannot be prepared for display. When it replaces another failure, that
// failure is its cause.
class RTLProcessingError : public std::runtime_error {
 public:
  explicit RTLProcessingError(const std::string& message, std::exception_ptr cause = nullptr);
  std::exception_ptr cause() const { return cause_; }

 private:
  std::exception_ptr cause_;
};

// The display form of `value` for `language`: for "fa" and "ar" a text that holds an Arabic-script
// character is folded, shaped and reordered; for "hi" the pre-base vowel signs are placed for an
// unshaping toolkit; anything else (another language, a text without Arabic script, a value that
// is no text) comes back unchanged. Raises RTLProcessingError.
std::string _display_bidi(std::string_view value, std::string_view language);
// Overloads for the common argument types, so that a call is never ambiguous between the text
// and the Json form.
inline std::string _display_bidi(const std::string& value, std::string_view language) {
  return _display_bidi(std::string_view(value), language);
}
inline std::string _display_bidi(const char* value, std::string_view language) {
  return _display_bidi(std::string_view(value), language);
}
common::Json _display_bidi(const common::Json& value, std::string_view language);

// `_display_bidi` under its public name; "en" by default, which leaves every text unchanged.
std::string display_text(std::string_view value, std::string_view language = "en");
inline std::string display_text(const std::string& value, std::string_view language = "en") {
  return display_text(std::string_view(value), language);
}
inline std::string display_text(const char* value, std::string_view language = "en") {
  return display_text(std::string_view(value), language);
}
common::Json display_text(const common::Json& value, std::string_view language = "en");

// Start-up check: for "fa" and "ar", raises RTLProcessingError when the shaping or the reordering
// component cannot be provided; for every other language it does nothing at all.
void ensure_rtl_support(std::string_view language);

}  // namespace pinemoth::i18n
