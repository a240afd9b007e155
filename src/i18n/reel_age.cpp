#include "i18n/reel_age.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "common/lenient.hpp"

namespace pinemoth::i18n {
namespace {

struct AgeWords {
  std::string_view language;
  std::string_view joiner;     // between days and hours, below 4 days
  std::string_view hour_word;  // after the hours, below 4 days
  std::string_view day_word;   // after the days, from 4 days on
};

constexpr std::array<AgeWords, 9> age_words = {{
    {"fa", " روز و ", " ساعت", " روز"},
    {"ar", " يوم و ", " ساعة", " يوم"},
    {"hi", " दिन और ", " घंटे", " दिन"},
    {"zh", " 天 ", " 小时", " 天"},
    {"de", " Tage und ", " Stunden", " Tage"},
    {"tr", " gün ", " saat", " gün"},
    {"fr", " jours et ", " heures", " jours"},
    {"es", " días y ", " horas", " días"},
    {"en", " days and ", " hours", " days"},
}};

const AgeWords& words_for(std::string_view language) {
  for (const AgeWords& words : age_words) {
    if (words.language == language) return words;
  }
  return age_words.back();
}

// Label patterns, tried in this order; each must match the whole label, ignoring case. "_" stands
// for one white-space character, "#" for a digit of any script; the days come first, then the
// hours, which every pattern may leave out.
constexpr std::array<std::string_view, 9> label_patterns = {
    "_*(#+)_*روز(?:_*و_*(#+)_*ساعت)?_*",
    "_*(#+)_*يوم(?:_*و_*(#+)_*ساعة)?_*",
    "_*(#+)_*दिन(?:_*और_*(#+)_*घंटे)?_*",
    "_*(#+)_*天(?:_*(#+)_*小时)?_*",
    "_*(#+)_*(?:Tag|Tage)(?:_+und_+(#+)_+(?:Stunde|Stunden))?_*",
    "_*(#+)_*gün(?:_+(#+)_+saat)?_*",
    "_*(#+)_*(?:jour|jours)(?:_+et_+(#+)_+(?:heure|heures))?_*",
    "_*(#+)_*(?:día|días)(?:_+y_+(#+)_+(?:hora|horas))?_*",
    "_*(#+)_*(?:day|days)(?:_+and_+(#+)_+(?:hour|hours))?_*",
};

std::unique_ptr<icu::RegexPattern> compile(std::string_view shorthand) {
  std::string expression;
  for (const char c : shorthand) {
    if (c == '_') expression += "\\p{White_Space}";
    else if (c == '#') expression += "\\p{Nd}";
    else expression.push_back(c);
  }
  UErrorCode status = U_ZERO_ERROR;
  UParseError where;
  std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(
      icu::UnicodeString::fromUTF8(expression), UREGEX_CASE_INSENSITIVE, where, status));
  if (U_FAILURE(status)) {
    throw std::logic_error("Bad reel-age label pattern " + expression + ": " + u_errorName(status));
  }
  return pattern;
}

const std::vector<std::unique_ptr<icu::RegexPattern>>& compiled_patterns() {
  static const auto patterns = [] {
    std::vector<std::unique_ptr<icu::RegexPattern>> list;
    for (const std::string_view shorthand : label_patterns) list.push_back(compile(shorthand));
    return list;
  }();
  return patterns;
}

// A captured digit run by its numeric value, or 0 when the group took part in no match.
std::int64_t group_number(icu::RegexMatcher& matcher, int32_t group) {
  UErrorCode status = U_ZERO_ERROR;
  if (matcher.start(group, status) < 0 || U_FAILURE(status)) return 0;
  std::string digits;
  matcher.group(group, status).toUTF8String(digits);
  return common::parse_whole_number(digits).value_or(0);
}

}  // namespace

std::string format_reel_age(std::int64_t days, std::int64_t hours, std::string_view language) {
  const AgeWords& words = words_for(language);
  std::string phrase = std::to_string(days);
  if (days < 4) {
    phrase += words.joiner;
    phrase += std::to_string(hours);
    phrase += words.hour_word;
  } else {
    phrase += words.day_word;
  }
  return phrase;
}

std::string translate_reel_age_text(const common::Json& value, std::string_view language) {
  if (!value.is_string()) return "";
  const icu::UnicodeString label = icu::UnicodeString::fromUTF8(value.get_ref<const std::string&>());
  for (const auto& pattern : compiled_patterns()) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(label, status));
    if (U_FAILURE(status) || !matcher->matches(status) || U_FAILURE(status)) continue;
    return format_reel_age(group_number(*matcher, 1), group_number(*matcher, 2), language);
  }
  return "";
}

}  // namespace pinemoth::i18n
