/*
 * Pins the helpers that turn loosely typed JSON values and text into truth values, numbers and
 * display text. Most tests run a table through one loop and stream the input into the message, so
 * that a failing row can be told apart. For the number readers an empty optional means the input
 * is no number of that kind, while a well-formed number outside the range still gives a value: the
 * nearest limit, infinity or zero.
 */
#include "common/lenient.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pinemoth::common {
namespace {

TEST(Lenient, TruthTest) {
  // Zero counts as false in each spelling and sign, and so do empty text, lists and objects. Text
  // is judged by its length: "0" in quotes is true, as is a single blank.
  for (const char* empty : {"null", "false", "0", "0.0", "-0.0", "\"\"", "[]", "{}"}) {
    EXPECT_FALSE(is_truthy(Json::parse(empty))) << empty;
  }
  for (const char* full : {"true", "1", "-1", "0.5", "\" \"", "\"0\"", "[0]", "{\"a\":null}"}) {
    EXPECT_TRUE(is_truthy(Json::parse(full))) << full;
  }
  // NaN is built directly because JSON text has no way to write it. It differs from zero, so it
  // counts as true.
  EXPECT_TRUE(is_truthy(Json(std::numeric_limits<double>::quiet_NaN())));
}

TEST(Lenient, FirstNonEmptyTakesTheLastKeyUnchanged) {
  const Json reel = {{"likes", 0}, {"like_count", 7}, {"a", ""}, {"b", ""}};
  EXPECT_EQ(first_non_empty(reel, {"likes", "like_count"}), 7);
  // When no key has a non-empty value, the last key decides: its own value comes back, here "" and
  // not null. On the next line the last key is absent, so the result is null although "a" was
  // present.
  EXPECT_EQ(first_non_empty(reel, {"a", "b"}), "");
  EXPECT_TRUE(first_non_empty(reel, {"a", "missing"}).is_null());
  EXPECT_EQ(first_non_empty(reel, {"missing", "a", "like_count"}), 7);
  EXPECT_TRUE(first_non_empty(Json::array(), {"a"}).is_null());
}

TEST(Lenient, FirstPresentGoesByPresenceNotValue) {
  const Json reel = {{"likes", nullptr}, {"like_count", 7}, {"taken_at", ""}};
  // A present null ends the search; the 7 under the second key is not reached.
  EXPECT_TRUE(first_present(reel, {"likes", "like_count"}).is_null());
  EXPECT_EQ(first_present(reel, {"missing", "like_count"}), 7);
  EXPECT_EQ(first_present(reel, {"taken_at", "like_count"}), "");
  EXPECT_TRUE(first_present(reel, {"missing", "other"}).is_null());
  EXPECT_TRUE(first_present(Json::array({1}), {"likes"}).is_null());
}

TEST(Lenient, WholeNumbers) {
  // An empty optional marks text that must be refused. That differs from saturation: a long run of
  // digits is a number and is held at the limit.
  struct Case { const char* text; std::optional<std::int64_t> value; };
  const Case cases[] = {
      {"12", 12}, {" 12 ", 12}, {"+7", 7}, {"-7", -7}, {"1_000", 1000}, {"0", 0}, {"007", 7},
      {"\u06F1\u06F2", 12},          // Persian digits
      {"\u0661\u0665", 15},          // Arabic-Indic digits
      {"\u00A0\u2003" "5\u3000", 5},  // Unicode white space around
      {"", std::nullopt}, {"   ", std::nullopt}, {"12.5", std::nullopt}, {"12.0", std::nullopt},
      {"1e3", std::nullopt}, {"1,000", std::nullopt}, {"_1", std::nullopt}, {"1_", std::nullopt},
      {"1__0", std::nullopt}, {"+", std::nullopt}, {"+-1", std::nullopt}, {"+ 1", std::nullopt},
      {"abc", std::nullopt}, {"\xff", std::nullopt},
      {"99999999999999999999999", std::numeric_limits<std::int64_t>::max()},
      {"-99999999999999999999999", std::numeric_limits<std::int64_t>::min()},
      // At the edges of the range, and 20-digit values that a reader multiplying by ten in 64 bits
      // would wrap around into small ones (2^64 + 10 reads as 10 there).
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"9223372036854775808", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"-9223372036854775809", std::numeric_limits<std::int64_t>::min()},
      {"18446744073709551615", std::numeric_limits<std::int64_t>::max()},
      {"18446744073709551626", std::numeric_limits<std::int64_t>::max()},
      {"+18446744073709551626", std::numeric_limits<std::int64_t>::max()},
      {"-18446744073709551626", std::numeric_limits<std::int64_t>::min()},
      {"18446744073709551616", std::numeric_limits<std::int64_t>::max()},
      {"-18446744073709551617", std::numeric_limits<std::int64_t>::min()},
      {"00000000000000000000000000042", 42},
  };
  // An underscore needs a digit on both sides, so "1_000" reads as 1000 while "_1", "1_" and
  // "1__0" are refused.
  for (const auto& c : cases) EXPECT_EQ(parse_whole_number(c.text), c.value) << c.text;
}

TEST(Lenient, DecimalNumbers) {
  struct Case { const char* text; std::optional<double> value; };
  const Case cases[] = {
      {"12", 12.0}, {" 12.5 ", 12.5}, {".5", 0.5}, {"5.", 5.0}, {"-1e3", -1000.0}, {"1E+2", 100.0},
      {"2.5e-1", 0.25}, {"1_000.5", 1000.5}, {"\u06F1.\u06F5", 1.5}, {"1e400", INFINITY},
      {"1e-400", 0.0}, {"-inf", -INFINITY}, {"Infinity", INFINITY},
      {"", std::nullopt}, {" ", std::nullopt}, {".", std::nullopt}, {"e5", std::nullopt},
      {"1e", std::nullopt}, {"1.2.3", std::nullopt}, {"0x10", std::nullopt}, {"1,5", std::nullopt},
      {"12abc", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_decimal_number(c.text), c.value) << c.text;
  // NaN is unequal to itself, so a table row could not match it.
  EXPECT_TRUE(std::isnan(*parse_decimal_number("NaN")));
  // Out of range: absurd exponents saturate, and leading zeros of the fraction count.
  EXPECT_EQ(parse_decimal_number("66e99999999999999999999999"), INFINITY);
  // Negative and positive zero compare equal, so this leaves the sign of the result open.
  EXPECT_EQ(parse_decimal_number("-1e-99999999999999999999"), 0.0);
  // The 1 stands at decimal place 401, so the value is 1e-401 times 1e5, or 1e-396, far below the
  // smallest double. A reader looking at the exponent alone would return 1e5.
  EXPECT_EQ(parse_decimal_number("0." + std::string(400, '0') + "1e5"), 0.0);
  // 0.5e309 is 5e308, above the largest double of about 1.8e308.
  EXPECT_EQ(parse_decimal_number("0.5e309"), INFINITY);
}

TEST(Lenient, Conversions) {
  EXPECT_EQ(to_whole_number(Json(true)), 1);
  // A JSON number loses its fraction toward zero, whereas text with a fraction, such as "4.2"
  // below, is refused.
  EXPECT_EQ(to_whole_number(Json(-2.9)), -2);
  EXPECT_EQ(to_whole_number(Json(" 42 ")), 42);
  EXPECT_EQ(to_whole_number(Json("4.2")), std::nullopt);
  EXPECT_EQ(to_whole_number(Json(nullptr)), std::nullopt);
  EXPECT_EQ(to_whole_number(Json::array({1})), std::nullopt);
  EXPECT_EQ(to_whole_number(Json(std::numeric_limits<double>::quiet_NaN())), std::nullopt);
  EXPECT_EQ(to_decimal_number(Json("4.25")), 4.25);
  EXPECT_EQ(to_decimal_number(Json(false)), 0.0);
  EXPECT_EQ(to_decimal_number(Json::object()), std::nullopt);
  EXPECT_EQ(truncate_toward_zero(-0.9), 0);
  EXPECT_EQ(truncate_toward_zero(INFINITY), std::nullopt);
}

TEST(Lenient, DecimalTextReadsLikeAPerson) {
  struct Case { double value; const char* text; };
  const Case cases[] = {
      {170.0, "170.0"}, {170.25, "170.25"}, {0.1, "0.1"}, {-2.5, "-2.5"}, {1e15, "1000000000000000.0"},
      {1e16, "1e+16"}, {1.5e-5, "1.5e-05"}, {0.0001, "0.0001"}, {0.0, "0.0"}, {-0.0, "-0.0"},
      {1.0 / 3.0, "0.3333333333333333"}, {INFINITY, "inf"},
  };
  // Plain notation holds from 0.0001 up to below 1e16, with ".0" added to whole values; outside
  // that the exponent has at least two digits.
  for (const auto& c : cases) EXPECT_EQ(decimal_text(c.value), c.text);
}

TEST(Lenient, TextForm) {
  EXPECT_EQ(text_form(Json("abc")), "abc");
  EXPECT_EQ(text_form(Json(12)), "12");
  EXPECT_EQ(text_form(Json(12.0)), "12.0");
  EXPECT_EQ(text_form(Json(true)), "True");
  EXPECT_EQ(text_form(Json(nullptr)), "None");
  // Text inside a container keeps its quotes, while text at the top level, as in the first check,
  // comes without them.
  EXPECT_EQ(text_form(Json::parse(R"({"a": [1, "x"]})")), R"({"a": [1, "x"]})");
}

TEST(Lenient, TrimWhiteSpace) {
  EXPECT_EQ(trim_white_space("\u2003 a b \t\n"), "a b");
  EXPECT_EQ(trim_white_space("   "), "");
  EXPECT_EQ(trim_white_space("\u200Bx"), "\u200Bx");  // zero-width space is no white space
}

}  // namespace
}  // namespace pinemoth::common
