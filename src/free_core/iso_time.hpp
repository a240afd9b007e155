#pragma once
// ISO 8601 times as stored reels carry them.
#include <optional>
#include <string_view>

namespace pinemoth::free_core {

// Seconds since the epoch of "YYYY-MM-DD", optionally followed by "T" or a blank and
// "HH:MM[:SS[.fraction]]", optionally followed by an offset "+HH:MM" or "-HH:MM" (also "+HHMM").
// No offset means UTC; a date alone means midnight UTC. No value for any other text, or for a
// date or time that does not exist (month 13, February 30, hour 24).
std::optional<double> parse_iso_datetime(std::string_view text);

}  // namespace pinemoth::free_core
