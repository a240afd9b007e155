#include <gtest/gtest.h>

#include "i18n/rtl_display.hpp"
#include "platform/text_drawing.hpp"

namespace pinemoth::i18n {
namespace {

// Where the text output shapes and orders each run by itself (Windows), the preparation leaves
// the letters in logical order and unshaped, joiners included, and only folds Persian digits.
TEST(DisplayForShapingOutput, LettersStayLogicalAndUnshapedAndPersianDigitsFold) {
  if (!platform::draws_shaped_right_to_left()) {
    GTEST_SKIP() << "this platform's text output draws the code points as given";
  }
  const struct {
    const char* logical;
    const char* language;
    const char* display;
  } cases[] = {
      {"تا ۱۰ حساب", "fa", "تا 10 حساب"},
      {"نسخه حرفه\u200Cای (تا ۱۰ حساب)", "fa", "نسخه حرفه\u200Cای (تا 10 حساب)"},
      {"Chrome را", "fa", "Chrome را"},
      {"\u0663 أيام", "ar", "\u0663 أيام"},
  };
  for (const auto& c : cases) EXPECT_EQ(display_text(c.logical, c.language), c.display) << c.logical;
}

}  // namespace
}  // namespace pinemoth::i18n
