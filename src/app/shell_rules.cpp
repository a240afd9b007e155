/*
 * Holds the shell's decisions as plain functions of their arguments, with no widget or stored
 * state. The picker's entries, its current text and the way back to a code all take their names
 * from name_of(), so a chosen entry matches its map key exactly.
 */
#include "app/shell_rules.hpp"

#include <algorithm>
#include <cstdlib>

#include "i18n/languages.hpp"
#include "i18n/rtl_display.hpp"

namespace pinemoth::app {
namespace {

// The name as the picker draws it: each name prepared for display in its own language (Persian and
// Arabic shaped and reordered, Hindi's vowel signs placed), since the combobox draws values as given.
std::string name_of(std::string_view code) {
  for (const auto& [language, name] : i18n::LANGUAGE_NAMES) {
    if (language == code) return i18n::display_text(name, language);
  }
  // An empty name marks an unknown code; the callers below each choose their own fallback.
  return {};
}

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower;
}

}  // namespace

bool is_restricted_nav_label(std::string_view label) { return label == NAV_INSTAGRAM || label == NAV_SETTINGS; }

std::map<std::string, std::string> language_display_to_code_map() {
  std::map<std::string, std::string> map;
  for (const std::string_view code : i18n::LANGUAGES) {
    const std::string name = name_of(code);
    // Skipped when nameless, or an empty picker text would select a language.
    if (!name.empty()) map[name] = std::string(code);
  }
  return map;
}

std::vector<std::string> language_picker_entries() {
  std::vector<std::string> entries;
  for (const std::string_view code : {"en", "fa", "ar", "hi", "zh", "de", "tr", "fr", "es"}) {
    const std::string name = name_of(code);
    entries.emplace_back(name.empty() ? std::string(code) : name);
  }
  return entries;
}

std::string language_picker_text(std::string_view lang) {
  const std::string name = name_of(lang);
  return name.empty() ? "English" : name;
}

std::string language_for_picker_text(const std::string& text, const std::string& current) {
  const auto map = language_display_to_code_map();
  const auto found = map.find(text);
  return found == map.end() ? current : found->second;
}

int mark_subsample_factor(long long width) {
  const long long whole = width / 36;
  // Doubling the remainder compares it with one half without fractions. Width 100 gives 2 rest 28,
  // and 56 > 36 makes 3; width 90 gives 2 rest 18, a tie that stays at the even 2; width 126 ties
  // at 3 and goes to 4.
  const long long twice_rest = 2 * (width % 36);
  long long factor = whole;
  if (twice_rest > 36 || (twice_rest == 36 && whole % 2 == 1)) ++factor;
  return static_cast<int>(std::max(1LL, factor));
}

int wheel_scroll_units(int button, int delta) {
  if (button == 4) return -1;
  if (button == 5) return 1;
  // A delta of 240 gives -2; a small one of 30 divides to 0 and is raised to one unit, giving -1.
  const int size = std::max(1, std::abs(delta) / 120);
  return delta > 0 ? -size : size;
}

int stage_for_progress(std::string_view text) {
  // Only ASCII letters of these two words matter, so a plain ASCII lower-casing decides.
  const std::string lower = lower_ascii(text);
  // Tested first, so a text with both words counts as stage 1.
  if (lower.find("collection") != std::string::npos) return 1;
  if (lower.find("validation") != std::string::npos) return 2;
  return 3;
}

std::string stage_colour(int position, int stage_index) {
  if (position < stage_index) return "#0033cc";
  if (position == stage_index) return "#0099ff";
  return "#000000";
}

}  // namespace pinemoth::app
