#pragma once
// The settings page's rules that need no window: the age field's first text and the test of a
// typed age before anything is saved.
#include <cstdint>
#include <string>

#include "common/json.hpp"

namespace pinemoth::app {

// Validation never accepts a shorter age limit than this.
inline constexpr std::int64_t MIN_REEL_AGE_HOURS = 100;

// The age field's first text for the stored validation settings: their max_reel_age_hours as a
// whole number (a fraction cut toward zero), raised to the minimum. A missing value, one that reads
// as no whole number (other text, null, a list) and settings content that is no mapping give the
// default, 168, so that the page stays whole and a save can mend the file.
std::string age_field_text(const common::Json& validation);

// A typed age: the whole number, or the catalog key of the message that refuses it. The text must
// be one whole decimal number (blanks around it, a sign and digits of any script allowed), of at
// least the minimum; there is no upper limit (a number beyond the 64-bit range is kept as the
// largest one that fits).
struct AgeCheck {
  std::int64_t hours = 0;
  const char* refusal_key = nullptr;  // null when the age is accepted
};
AgeCheck check_age_text(const std::string& typed);

}  // namespace pinemoth::app
