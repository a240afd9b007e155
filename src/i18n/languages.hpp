#pragma once
// The nine interface languages. Every value list of every catalog is indexed by position in
// LANGUAGES, so this order is part of the catalogs' format.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace pinemoth::i18n {

inline constexpr std::array<std::string_view, 9> LANGUAGES = {"fa", "en", "ar", "hi", "zh",
                                                              "de", "tr", "fr", "es"};

// Code and the language's name in that language, in LANGUAGES order (the language picker).
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 9> LANGUAGE_NAMES = {{
    {"fa", "فارسی"},
    {"en", "English"},
    {"ar", "العربية"},
    {"hi", "हिन्दी"},
    {"zh", "简体中文"},
    {"de", "Deutsch"},
    {"tr", "Türkçe"},
    {"fr", "Français"},
    {"es", "Español"},
}};

// Position of `code` in LANGUAGES; codes are compared exactly.
constexpr std::optional<std::size_t> language_position(std::string_view code) {
  for (std::size_t p = 0; p < LANGUAGES.size(); ++p) {
    if (LANGUAGES[p] == code) return p;
  }
  return std::nullopt;
}

constexpr bool is_language(std::string_view code) { return language_position(code).has_value(); }

// The two languages written right to left, whose texts get the right-to-left display preparation.
constexpr bool is_right_to_left(std::string_view code) { return code == "fa" || code == "ar"; }

// The code itself when it is an interface language, else "en", which serves for any other code.
constexpr std::string_view language_or_english(std::string_view code) {
  return is_language(code) ? code : std::string_view("en");
}

}  // namespace pinemoth::i18n
