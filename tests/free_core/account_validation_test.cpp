/*
 * Checks the validator that turns a user name and a reel limit into an account record. It returns
 * a flag and a JSON value, which is the record on success and an error code otherwise. A table of
 * parameterised cases covers the single outcomes; the plain tests at the end look at the record as
 * a whole and at its independence from other calls.
 */
#include "free_core/account_validation.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace pinemoth::free_core {
namespace {

// One row of the table. The label also becomes part of the test's name, so it must be unique and
// hold just letters, digits and underscores.
struct Case {
  const char* label;
  Json username;
  Json limit;
  bool ok;
  Json expected;  // the cleaned name on success, else the error code
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

class AccountValidationTest : public ::testing::TestWithParam<Case> {};

TEST_P(AccountValidationTest, Outcome) {
  const Case& c = GetParam();
  const auto [ok, value] = validate_instagram_account(c.username, c.limit);
  EXPECT_EQ(ok, c.ok);
  // The shape of value depends on the flag: a record holding the cleaned name under two keys, or
  // the bare code as text.
  if (c.ok) {
    EXPECT_EQ(value["name"], c.expected);
    EXPECT_EQ(value["instagram_username"], c.expected);
  } else {
    EXPECT_EQ(value, c.expected);
  }
}

// The longest name accepted; the table adds one more letter to get the shortest one refused for
// its length.
const std::string thirty(30, 'a');

INSTANTIATE_TEST_SUITE_P(
    Cases, AccountValidationTest,
    ::testing::Values(
        Case{"blanks_and_one_at", " \t@reel.maker_1\u00a0 ", 10, true, "reel.maker_1"},
        Case{"two_ats", "@@name", 10, false, "username"},
        Case{"at_then_blank", "@ name", 10, false, "username"},
        Case{"only_at", "@", 10, false, "username"},
        Case{"empty", "", 10, false, "username"},
        Case{"null_name", nullptr, 10, false, "username"},
        Case{"false_name", false, 10, false, "username"},
        Case{"thirty_chars", thirty, 10, true, thirty},
        Case{"thirty_one_chars", thirty + "a", 10, false, "username"},
        Case{"single_dot_inside", "a.b", 10, true, "a.b"},
        Case{"double_dot", "a..b", 10, false, "username"},
        Case{"leading_dot", ".ab", 10, false, "username"},
        Case{"trailing_dot", "ab.", 10, false, "username"},
        Case{"non_ascii_letter", "caf\u00e9", 10, false, "username"},
        Case{"persian_letters", "\u0646\u0627\u0645", 10, false, "username"},
        Case{"hyphen", "a-b", 10, false, "username"},
        Case{"blank_inside", "a b", 10, false, "username"},
        Case{"nul_inside", std::string("a\0b", 3), 10, false, "username"},
        Case{"line_break_inside", "a\nb", 10, false, "username"},
        Case{"number_as_name", 12345, 10, true, "12345"},
        Case{"limit_one_text", "ab", "1", true, "ab"},
        Case{"limit_fifty_int", "ab", 50, true, "ab"},
        Case{"limit_one_int", "ab", 1, true, "ab"},
        Case{"limit_fifty_text", "ab", "50", true, "ab"},
        Case{"limit_zero", "ab", 0, false, "limit"},
        Case{"limit_fifty_one", "ab", "51", false, "limit"},
        Case{"limit_negative", "ab", -5, false, "limit"},
        Case{"limit_decimal_text", "ab", "5.0", false, "limit"},
        Case{"limit_float", "ab", 5.0, false, "limit"},
        Case{"limit_exponent", "ab", "1e1", false, "limit"},
        Case{"limit_empty", "ab", "", false, "limit"},
        Case{"limit_null", "ab", nullptr, false, "limit"},
        Case{"limit_bool", "ab", true, false, "limit"},
        Case{"limit_list", "ab", Json::array({5}), false, "limit"},
        Case{"limit_huge", "ab", "99999999999999999999999", false, "limit"},
        Case{"limit_wrapping_to_ten", "ab", "18446744073709551626", false, "limit"},
        Case{"limit_plus_sign", "ab", "+7", true, "ab"},
        Case{"limit_blanks", "ab", "  7 ", true, "ab"},
        Case{"limit_persian_digits", "ab", "\u06f2\u06f5", true, "ab"},
        Case{"limit_underscore", "ab", "1_0", true, "ab"},
        Case{"bad_name_and_bad_limit", "a..b", "x", false, "username"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(AccountValidation, BuildsTheRecordInKeyOrderWithTheLimitAsInteger) {
  const auto [ok, record] = validate_instagram_account("@maker", "\u06f2\u06f5");
  ASSERT_TRUE(ok);
  // Comparing the text pins the order of the keys and the form of the numbers: the limit given in
  // Persian digits comes out as a plain 25, in both places.
  EXPECT_EQ(record.dump(),
            R"({"name":"maker","instagram_username":"maker","max_reels":25,"output_folder":"free",)"
            R"("max_stale_after_window":30,"collection_methods":{"reels_feed":{"enabled":true,"max_reels":25}}})");
}

TEST(AccountValidation, EachCallBuildsItsOwnRecord) {
  auto first = validate_instagram_account("maker", 5).second;
  const auto second = validate_instagram_account("maker", 5).second;
  EXPECT_EQ(first, second);
  // The change is made deep inside the record, so a nested part shared between calls would show up
  // in second, or in the fresh record built below.
  first["collection_methods"]["reels_feed"]["enabled"] = false;
  EXPECT_TRUE(second["collection_methods"]["reels_feed"]["enabled"].get<bool>());
  EXPECT_EQ(validate_instagram_account("maker", 5).second, second);
}

}  // namespace
}  // namespace pinemoth::free_core
