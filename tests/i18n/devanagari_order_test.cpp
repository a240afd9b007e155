/*
 * Checks that the vowel sign U+093F, stored after its consonants, is moved in front of their whole
 * cluster where text is drawn without shaping. A parameterised suite feeds logical strings
 * straight to the reordering function. A last test goes through display_text, where the language
 * code and the platform decide whether anything moves.
 */
#include "i18n/devanagari_order.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "i18n/rtl_display.hpp"
#include "i18n/unicode_text.hpp"
#include "platform/text_drawing.hpp"

namespace pinemoth::i18n {
namespace {

struct OrderCase {
  const char* name;
  std::u32string logical;
  std::u32string drawn;
};

void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }

class PrebaseVowelSign : public testing::TestWithParam<OrderCase> {};

TEST_P(PrebaseVowelSign, StandsBeforeItsCluster) {
  EXPECT_EQ(to_utf8(place_prebase_vowel_signs(GetParam().logical)), to_utf8(GetParam().drawn));
}

// A virama ties consonants into one cluster, so in ThreeConsonantCluster the sign passes five code
// points. In TwoInOneWord the second sign passes only U+0924 and stops behind U+0915. After an
// independent vowel, a Latin letter or nothing, it keeps its place.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrebaseVowelSign,
    testing::Values(
        // परिणाम: pa ra i nna aa ma
        OrderCase{"SingleConsonant", U"\u092A\u0930\u093F\u0923\u093E\u092E", U"\u092A\u093F\u0930\u0923\u093E\u092E"},
        // सिस्टम ... स्थिति: sa virama tha i -> i before the whole cluster
        OrderCase{"ConjunctCluster", U"\u0938\u094D\u0925\u093F", U"\u093F\u0938\u094D\u0925"},
        OrderCase{"ThreeConsonantCluster", U"\u0938\u094D\u0924\u094D\u0930\u093F",
                  U"\u093F\u0938\u094D\u0924\u094D\u0930"},
        // ज़िला: ja nukta i
        OrderCase{"ConsonantWithNukta", U"\u091C\u093C\u093F\u0932\u093E", U"\u093F\u091C\u093C\u0932\u093E"},
        OrderCase{"TwoInOneWord", U"\u0915\u093F\u0924\u093F", U"\u093F\u0915\u093F\u0924"},
        OrderCase{"AfterNoConsonantStays", U"\u0905\u093F a\u093F", U"\u0905\u093F a\u093F"},
        OrderCase{"AtTheStartStays", U"\u093F\u0915", U"\u093F\u0915"},
        OrderCase{"OtherVowelSignsStay", U"\u0915\u0940\u0915\u0947", U"\u0915\u0940\u0915\u0947"}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST(HindiDisplayText, PlacesVowelSignsWhereTheToolkitDoesNotShape) {
  const std::string logical = "परिणाम";
  const std::string expected = platform::draws_shaped_devanagari() ? logical : "पिरणाम";
  EXPECT_EQ(display_text(logical, "hi"), expected);
  // The same word under "en" stays as stored: the language code, not the script, switches the
  // reordering on.
  EXPECT_EQ(display_text(logical, "en"), logical);
}

}  // namespace
}  // namespace pinemoth::i18n
