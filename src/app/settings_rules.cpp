/*
 * Turns stored settings into the age field's first text and judges typed text against the same
 * minimum, so the page does not open on an age that its own check would refuse.
 */
#include "app/settings_rules.hpp"

#include <algorithm>
#include <optional>

#include "common/lenient.hpp"
#include "free_core/config_loader.hpp"

namespace pinemoth::app {

std::string age_field_text(const common::Json& validation) {
  const common::Json stored = validation.is_object() ? common::value_or_null(validation, "max_reel_age_hours")
                                                    : common::Json(nullptr);
  const std::optional<std::int64_t> hours = common::to_whole_number(stored);
  if (!hours) return std::to_string(free_core::DEFAULT_MAX_REEL_AGE_HOURS);
  // A stored 72 shows as 100; a stored 240 stays 240.
  return std::to_string(std::max(*hours, MIN_REEL_AGE_HOURS));
}

AgeCheck check_age_text(const std::string& typed) {
  const std::optional<std::int64_t> hours = common::parse_whole_number(typed);
  if (!hours) return {0, "Age must be an integer."};
  if (*hours < MIN_REEL_AGE_HOURS) return {*hours, "Minimum Reel age limit is 100 hours."};
  return {*hours, nullptr};
}

}  // namespace pinemoth::app
