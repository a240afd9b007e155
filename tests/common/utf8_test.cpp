/*
 * Checks that UTF-8 text splits into the same units from either end, and that appending a code
 * point gives its UTF-8 bytes.
 */
#include "common/utf8.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace pinemoth::common::utf8 {
namespace {

// Each text decoded forwards and backwards: a malformed sequence is one unit without a value,
// both ways, so that counting, trimming and conversion agree on where characters start.
TEST(Utf8, WalksCodePointsAndMalformedSequencesAsOneUnitEach) {
  struct Case {
    const char* label;
    std::string_view text;
    std::vector<std::optional<char32_t>> units;
  };
  // A cut-off but valid beginning such as E2 82 is one unit of two bytes. C0 can begin no valid
  // sequence, so C0 AF gives two units.
  const Case cases[] = {
      {"empty", "", {}},
      {"ascii", "a1", {U'a', U'1'}},
      {"two_three_four_bytes", "\u0633\u20ac\U0001F600", {U'\u0633', U'\u20ac', U'\U0001F600'}},
      {"lone_continuation", "a\x80z", {U'a', std::nullopt, U'z'}},
      {"truncated_at_end", "a\xE2\x82", {U'a', std::nullopt}},
      {"truncated_before_ascii", "\xE2\x82z", {std::nullopt, U'z'}},
      {"overlong_slash", "\xC0\xAF", {std::nullopt, std::nullopt}},
      {"encoded_surrogate", "\xED\xA0\x80", {std::nullopt, std::nullopt, std::nullopt}},
      {"beyond_u10ffff", "\xF4\x90\x80\x80", {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) {
    std::vector<std::optional<char32_t>> forwards;
    // The loop has no step of its own: next must move pos forward even on a malformed byte, or the
    // loop would not end.
    for (std::size_t pos = 0; pos < c.text.size();) forwards.push_back(next(c.text, pos));
    EXPECT_EQ(forwards, c.units) << c.label;
    EXPECT_EQ(count(c.text), c.units.size()) << c.label;

    std::vector<std::optional<char32_t>> backwards;
    // previous moves pos back to the start of the unit it returns. Inserting at the front restores
    // reading order.
    for (std::size_t pos = c.text.size(); pos > 0;) backwards.insert(backwards.begin(), previous(c.text, pos));
    EXPECT_EQ(backwards, c.units) << c.label;
  }
}

TEST(Utf8, AppendsCodePointsAndReplacesWhatIsNone) {
  std::string out;
  // A surrogate and the first value past U+10FFFF are given as numbers, since a character literal
  // may not name them.
  for (const char32_t c : {U'a', U'\u0633', U'\U0001F600', char32_t{0xD800}, char32_t{0x110000}}) append(out, c);
  EXPECT_EQ(out, "a\u0633\U0001F600\uFFFD\uFFFD");
}

}  // namespace
}  // namespace pinemoth::common::utf8
