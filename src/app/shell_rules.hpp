#pragma once
// The shell's rules that need no window: the navigation entries, the language picker's data, the
// mark image's reduction, the mouse wheel's scroll amount, the run's stage from a progress text.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pinemoth::app {

// Navigation labels (catalog keys), in sidebar order.
inline constexpr const char* NAV_DASHBOARD = "⌂  داشبورد";
inline constexpr const char* NAV_INSTAGRAM = "◎  اینستاگرام";
inline constexpr const char* NAV_RESULTS = "▤  نتایج نهایی";
inline constexpr const char* NAV_SETTINGS = "⚙  تنظیمات";
inline constexpr const char* NAV_PRO = "★  معرفی نسخه حرفه\u200Cای";
inline constexpr const char* NAV_GUIDE = "ⓘ  راهنمای شروع برنامه";
// The pages a run locks.
bool is_restricted_nav_label(std::string_view label);

// Display name -> code, for every language. Names are in their display form ("فارسی" and
// "العربية" shaped and reordered), as the picker shows them.
std::map<std::string, std::string> language_display_to_code_map();
// The picker's entries: English first, then the others.
std::vector<std::string> language_picker_entries();
// What the picker shows for `lang`: its display name, "English" for an unknown code.
std::string language_picker_text(std::string_view lang);
// The code for a picker text; `current` for a text that is no display name.
std::string language_for_picker_text(const std::string& text, const std::string& current);

// The whole-number factor that brings a mark `width` pixels wide to about 36: width / 36 rounded
// to the nearest, ties to the even one, at least 1.
int mark_subsample_factor(long long width);

// Scroll units for one wheel event: button 4 up one, button 5 down one; else by the delta, 120 per
// notch, at least one unit, up for a positive delta.
int wheel_scroll_units(int button, int delta);

// The dashboard stage for a progress text: 1 for "collection", 2 for "validation", else 3.
int stage_for_progress(std::string_view text);

// The dashboard's colour for the stage at `position` when the run reached `stage_index`.
std::string stage_colour(int position, int stage_index);

}  // namespace pinemoth::app
