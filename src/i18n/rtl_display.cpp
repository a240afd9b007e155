/*
 * Turns logical text into the form a widget can draw, choosing the path by language code: Hindi
 * may have vowel signs moved, right-to-left languages go through a shaper and a reorderer, and the
 * rest passes through. The two components are fetched anew from the current sources on each call
 * that needs them, so nothing is cached here. Failures leave as RTLProcessingError with a Persian
 * message and the original exception as cause. The start-up check uses the same fetch, but
 * processes no text.
 */
#include "i18n/rtl_display.hpp"

#include <memory>

#include "i18n/devanagari_order.hpp"
#include "i18n/languages.hpp"
#include "i18n/rtl_components.hpp"
#include "i18n/unicode_text.hpp"
#include "platform/exception_name.hpp"
#include "platform/text_drawing.hpp"

namespace pinemoth::i18n {
namespace {

// The three messages the user may see. The component names are filled in between the parts.
constexpr std::string_view support_missing_message =
    "پشتیبانی نمایش فارسی/عربی بارگذاری نشد. لطفاً نصب برنامه را تعمیر کنید یا با پشتیبانی "
    "تماس بگیرید.";
constexpr std::string_view support_missing_details = " جزئیات فنی: ";
constexpr std::string_view support_missing_end = " باید همراه برنامه نصب باشند.";
constexpr std::string_view processing_unavailable_message =
    "پردازش راست\u200Cبه\u200Cچپ در دسترس نیست؛ کتابخانه\u200Cهای ";
constexpr std::string_view processing_unavailable_end = " بارگذاری نشدند.";
constexpr std::string_view processing_failed_message = "خطا در پردازش متن فارسی/عربی: ";
constexpr std::string_view component_joiner = " و ";

std::string component_names() {
  std::string names(shaping_component_name);
  names += component_joiner;
  names += reordering_component_name;
  return names;
}

// Persian digits (U+06F0 to U+06F9) lie inside the first range, so a text with no letters but such
// digits still takes the full path. Presentation forms from U+FB50 up are outside all three
// ranges, so they do not count.
bool is_arabic_script(char32_t c) {
  return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF);
}

void fold_persian_digits(std::u32string& text) {
  for (char32_t& c : text) {
    // U+06F5 is 5 above U+06F0 and becomes '5'. The Arabic-Indic digits U+0660 to U+0669 are left
    // as they are.
    if (c >= 0x06F0 && c <= 0x06F9) c = U'0' + (c - 0x06F0);
  }
}

struct Components {
  std::shared_ptr<const TextShaper> shaper;
  std::shared_ptr<const TextReorderer> reorderer;
};

// Both components, or RtlComponentUnavailable from the first that cannot be provided.
Components provide_components() {
  const RtlComponentSources sources = current_rtl_component_sources();
  Components components;
  // An empty source and a source that returns null end alike, in the exception below.
  if (sources.shaper) components.shaper = sources.shaper();
  if (!components.shaper) throw RtlComponentUnavailable("no Arabic shaping component");
  if (sources.reorderer) components.reorderer = sources.reorderer();
  if (!components.reorderer) throw RtlComponentUnavailable("no bidirectional reordering component");
  return components;
}

using platform::current_exception_type_name;

// Must be called while an exception is being handled, because a bare `throw` with none active ends
// the program. Something not derived from std::exception gives an empty text.
std::string current_exception_message() {
  try {
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "";
  }
}

// Hindi for a toolkit that does not shape Devanagari: its pre-base vowel signs drawn where they stand.
std::string devanagari_display_form(std::string_view value) {
  // The search runs on the UTF-8 bytes, so a text without U+093F skips the conversion and keeps
  // its bytes exactly, malformed ones included.
  if (platform::draws_shaped_devanagari() || value.find("\u093F") == std::string_view::npos) return std::string(value);
  return to_utf8(place_prebase_vowel_signs(to_code_points(value)));
}

}  // namespace

RTLProcessingError::RTLProcessingError(const std::string& message, std::exception_ptr cause)
    : std::runtime_error(message), cause_(std::move(cause)) {}

std::string _display_bidi(std::string_view value, std::string_view language) {
  if (language == "hi") return devanagari_display_form(value);
  if (!is_right_to_left(language)) return std::string(value);
  std::u32string text = to_code_points(value);
  bool has_arabic_script = false;
  for (const char32_t c : text) has_arabic_script = has_arabic_script || is_arabic_script(c);
  // Returns the input itself, not `text` converted back, which would carry U+FFFD in place of
  // malformed bytes.
  if (!has_arabic_script) return std::string(value);

  Components components;
  // Kept apart from the processing below so that a component that cannot be provided gets its own
  // message.
  try {
    components = provide_components();
  } catch (const RtlComponentUnavailable&) {
    throw RTLProcessingError(std::string(processing_unavailable_message) + component_names() +
                                 std::string(processing_unavailable_end),
                             std::current_exception());
  }

  try {
    fold_persian_digits(text);
    // Shaping comes first because joined forms depend on a letter's neighbours in logical order,
    // which reordering changes.
    return to_utf8(components.reorderer->reorder(components.shaper->shape(text)));
  } catch (...) {
    // The message ends in the form "type: text"; the cause is taken inside the handler, while the
    // exception is still current.
    throw RTLProcessingError(std::string(processing_failed_message) + current_exception_type_name() +
                                 ": " + current_exception_message(),
                             std::current_exception());
  }
}

common::Json _display_bidi(const common::Json& value, std::string_view language) {
  if (!value.is_string()) return value;
  return _display_bidi(value.get_ref<const std::string&>(), language);
}

std::string display_text(std::string_view value, std::string_view language) {
  return _display_bidi(value, language);
}

common::Json display_text(const common::Json& value, std::string_view language) {
  return _display_bidi(value, language);
}

void ensure_rtl_support(std::string_view language) {
  if (!is_right_to_left(language)) return;
  try {
    // The components are dropped at once; only whether both can be provided matters here.
    provide_components();
  } catch (const RtlComponentUnavailable&) {
    throw RTLProcessingError(std::string(support_missing_message) + std::string(support_missing_details) +
                                 component_names() + std::string(support_missing_end),
                             std::current_exception());
  }
}

}  // namespace pinemoth::i18n
