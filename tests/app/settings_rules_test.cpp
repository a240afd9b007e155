/*
 * Checks the age setting from both sides with tables of cases: age_field_text turns stored
 * settings into the text that the field starts with, and check_age_text turns typed text into
 * hours or a refusal. They treat a low number differently: a stored 50 is raised to 100, while a
 * typed 99 is refused.
 */
#include "app/settings_rules.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace pinemoth::app {
namespace {

using common::Json;

TEST(SettingsRules, AgeFieldStartsFromTheStoredAgeRaisedToTheMinimum) {
  struct Case {
    Json validation;
    std::string text;
  };
  // A stored fraction is cut, not rounded (150.7 gives "150"), and Persian digits come out as
  // ASCII ones. Without the key the field shows 168.
  const Case cases[] = {
      {Json{{"max_reel_age_hours", 50}}, "100"},     {Json{{"max_reel_age_hours", 150.7}}, "150"},
      {Json{{"max_reel_age_hours", "200"}}, "200"},  {Json{{"max_reel_age_hours", "۲۴۰"}}, "240"},
      {Json::object(), "168"},                       {Json{{"max_reel_age_hours", 100}}, "100"},
      {Json{{"other", 1}, {"max_reel_age_hours", 1000000}}, "1000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(age_field_text(c.validation), c.text) << c.validation.dump();
}

TEST(SettingsRules, StoredAgeThatReadsAsNoWholeNumberShowsTheDefault) {
  for (const Json& stored : {Json("soon"), Json("150.5"), Json(nullptr), Json::array({150})})
    EXPECT_EQ(age_field_text(Json{{"max_reel_age_hours", stored}}), "168") << stored.dump();
  // Settings that are no object have no keys to look up and must still give the default.
  EXPECT_EQ(age_field_text(Json::array()), "168");
}

TEST(SettingsRules, TypedAgeMustBeAWholeNumberOfAtLeastTheMinimum) {
  constexpr const char* not_whole = "Age must be an integer.";
  constexpr const char* too_low = "Minimum Reel age limit is 100 hours.";
  struct Case {
    const char* typed;
    std::int64_t hours;
    const char* refusal;
  };
  // A number too long for 64 bits is held at the largest value instead of being refused, and "-5"
  // is a whole number, so its refusal is the one for low ages.
  const Case cases[] = {
      {"150", 150, nullptr},
      {"  150 ", 150, nullptr},
      {"+150", 150, nullptr},
      {"۱۵۰", 150, nullptr},
      {"١٥٠", 150, nullptr},
      {"100", 100, nullptr},
      {"123456789012", 123456789012, nullptr},
      {"99999999999999999999999", std::numeric_limits<std::int64_t>::max(), nullptr},
      {"99", 0, too_low},
      {"0", 0, too_low},
      {"-5", 0, too_low},
      {"", 0, not_whole},
      {"abc", 0, not_whole},
      {"12.5", 0, not_whole},
      {"1e3", 0, not_whole},
      {"1 50", 0, not_whole},
  };
  for (const Case& c : cases) {
    const AgeCheck check = check_age_text(c.typed);
    if (c.refusal) {
      ASSERT_NE(check.refusal_key, nullptr) << c.typed;
      EXPECT_STREQ(check.refusal_key, c.refusal) << c.typed;
    } else {
      EXPECT_EQ(check.refusal_key, nullptr) << c.typed;
      EXPECT_EQ(check.hours, c.hours) << c.typed;
    }
  }
}

}  // namespace
}  // namespace pinemoth::app
