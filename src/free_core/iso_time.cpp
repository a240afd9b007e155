/*
 * Turns a date or date-time text into seconds since 1970 by moving one position through it from
 * left to right. The small readers check the text at that position and advance it only when it
 * fits, and the parser returns no value at the first part that does not. The date becomes a day
 * count by integer arithmetic alone, so the machine's time zone plays no part; time of day, offset
 * and fraction are then added as seconds.
 */
#include "free_core/iso_time.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace pinemoth::free_core {
namespace {

// Reads exactly `count` ASCII digits at `pos`.
std::optional<int> digits(std::string_view text, std::size_t& pos, std::size_t count) {
  if (pos + count > text.size()) return std::nullopt;
  const std::string_view field = text.substr(pos, count);
  // from_chars alone would take a sign and stop early; a field is digits only.
  if (!std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  int value = 0;
  std::from_chars(field.data(), field.data() + field.size(), value);
  pos += count;
  return value;
}

bool skip(std::string_view text, std::size_t& pos, char expected) {
  if (pos >= text.size() || text[pos] != expected) return false;
  ++pos;
  return true;
}

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(int year, int month, int day) {
  // The year is counted from March, which puts the leap day at its very end; January and February
  // belong to the year before.
  const int y = month <= 2 ? year - 1 : year;
  // The calendar repeats every 400 years, which are 146097 days. Subtracting 399 first makes the
  // division round down for a negative year.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int year_of_era = y - era * 400;
  // March is month 0 here: 1 March gives day 0 and 1 April (153 + 2) / 5 = 31.
  const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 719468 is the count for 1970-01-01 itself: era 4 gives 584388, day_of_era is 135080, and the
  // sum less 719468 is 0.
  return static_cast<std::int64_t>(era) * 146097 + day_of_era - 719468;
}

}  // namespace

std::optional<double> parse_iso_datetime(std::string_view text) {
  std::size_t pos = 0;
  const auto year = digits(text, pos, 4);
  if (!year || !skip(text, pos, '-')) return std::nullopt;
  const auto month = digits(text, pos, 2);
  if (!month || !skip(text, pos, '-')) return std::nullopt;
  const auto day = digits(text, pos, 2);
  // The month range is tested before days_in_month, which uses the month as an array index.
  if (!day || *year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month)) {
    return std::nullopt;
  }
  double seconds = static_cast<double>(days_from_civil(*year, *month, *day)) * 86400.0;
  if (pos == text.size()) return seconds;

  if (text[pos] != 'T' && text[pos] != ' ') return std::nullopt;
  ++pos;
  const auto hour = digits(text, pos, 2);
  if (!hour || !skip(text, pos, ':')) return std::nullopt;
  const auto minute = digits(text, pos, 2);
  if (!minute || *hour > 23 || *minute > 59) return std::nullopt;
  int second = 0;
  double fraction = 0.0;
  // Seconds may be missing, but a fraction is read only after them.
  if (skip(text, pos, ':')) {
    const auto whole = digits(text, pos, 2);
    if (!whole || *whole > 59) return std::nullopt;
    second = *whole;
    if (skip(text, pos, '.')) {
      const std::size_t start = pos;
      while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
      if (pos == start) return std::nullopt;
      const std::string decimals = "0." + std::string(text.substr(start, pos - start));
      fraction = std::strtod(decimals.c_str(), nullptr);
    }
  }
  seconds += *hour * 3600.0 + *minute * 60.0 + second;

  if (pos < text.size()) {
    const char sign = text[pos];
    if (sign != '+' && sign != '-') return std::nullopt;
    ++pos;
    const auto offset_hours = digits(text, pos, 2);
    if (!offset_hours) return std::nullopt;
    // The result is ignored on purpose: the colon is optional, so "+0200" and "+02:00" read alike.
    skip(text, pos, ':');
    const auto offset_minutes = digits(text, pos, 2);
    if (!offset_minutes || *offset_hours > 23 || *offset_minutes > 59 || pos != text.size()) return std::nullopt;
    const double offset = *offset_hours * 3600.0 + *offset_minutes * 60.0;
    // A zone ahead of UTC reaches the same clock time earlier, so its offset is taken away:
    // 12:00+02:00 is 10:00 UTC.
    seconds += sign == '+' ? -offset : offset;
  }
  return seconds + fraction;
}

}  // namespace pinemoth::free_core
