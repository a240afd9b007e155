#include "i18n/run_order.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

#include "i18n/rtl_display.hpp"
#include "i18n/unicode_text.hpp"
#include "platform/text_output.hpp"

namespace pinemoth::i18n {
namespace {

std::string code_point_list(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) {
    char buffer[12];
    std::snprintf(buffer, sizeof buffer, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(c));
    out += buffer;
  }
  return out;
}

struct OrderCase {
  const char* name;
  std::u32string logical;
  std::u32string ordered;
};

void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }

class ShapingOutputOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(ShapingOutputOrder, PutsPiecesInVisualOrderAndKeepsWordsLogical) {
  const OrderCase& c = GetParam();
  EXPECT_EQ(code_point_list(order_for_shaping_output(c.logical)), code_point_list(c.ordered));
}

// U+200E (the mark between pieces) is written out as \u200E.
INSTANTIATE_TEST_SUITE_P(
    Samples, ShapingOutputOrder,
    testing::Values(
        OrderCase{"OneWordUnchanged", U"سلام", U"سلام"},
        // Last word leftmost, the number in the middle left to right.
        OrderCase{"WordsAndNumber", U"تا 10 حساب", U"حساب\u200E \u200E10\u200E \u200Eتا"},
        OrderCase{"LatinWordInside", U"نسخه Chrome است", U"است\u200E \u200EChrome\u200E \u200Eنسخه"},
        OrderCase{"TrailingPunctuationLeftOfTheWord", U"سلام!", U"!\u200Eسلام"},
        OrderCase{"BracketsMirrored", U"(سلام)", U"(\u200Eسلام\u200E)"},
        // The joiners decide the letters' forms, so they stay inside their word.
        OrderCase{"ZeroWidthNonJoinerKept", U"می\u200Cروم", U"می\u200Cروم"},
        OrderCase{"DirectionControlsLeftOut", U"\u202Bسلام\u202C", U"سلام"},
        OrderCase{"EachLineOnItsOwn", U"الف ب\nج", U"ب\u200E \u200Eالف\nج"},
        OrderCase{"Empty", U"", U""}));

// Where the text output shapes and orders by itself, the display preparation hands it this form
// (Persian digits folded as everywhere) instead of presentation forms in visual order, which that
// output would turn around inside each word.
TEST(DisplayForShapingOutput, PersianTextTakesTheShapingOutputForm) {
  if (!platform::text_output_shapes_and_orders) {
    GTEST_SKIP() << "this platform's text output draws code points as given";
  }
  EXPECT_EQ(code_point_list(to_code_points(display_text("تا ۱۰ حساب", "fa"))),
            code_point_list(U"حساب\u200E \u200E10\u200E \u200Eتا"));
  EXPECT_EQ(display_text("Chrome", "fa"), "Chrome");
}

}  // namespace
}  // namespace pinemoth::i18n
