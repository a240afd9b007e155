#include "i18n/rtl_display.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <stdexcept>

#include "i18n/rtl_components.hpp"
#include "i18n/unicode_text.hpp"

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

// The expected code points below come from the Arabic Presentation Forms charts, written out by
// hand: alef FE8D/FE8E, beh FE8F-FE92, teh FE95-FE98, hah FEA1-FEA4, dal FEA9, reh FEAD, seen
// FEB1-FEB4, sheen FEB5-FEB8, lam FEDD-FEE0, meem FEE1-FEE4, heh FEE9-FEEC, waw FEED/FEEE,
// yeh FEF1-FEF4, Farsi yeh FBFC-FBFF, alef with hamza above FE83 (isolated, final, initial,
// medial in that order).
struct DisplayCase {
  const char* name;
  std::u32string logical;
  const char* language;
  std::u32string visual;
};

void PrintTo(const DisplayCase& c, std::ostream* out) { *out << c.name; }

class DisplayForms : public testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayForms, ComeOutShapedAndInVisualOrder) {
  const DisplayCase& c = GetParam();
  const std::u32string visual = to_code_points(display_text(to_utf8(c.logical), c.language));
  EXPECT_EQ(code_point_list(visual), code_point_list(c.visual));
}

INSTANTIATE_TEST_SUITE_P(
    Samples, DisplayForms,
    testing::Values(
        // Last word leftmost, the folded number left to right in the middle.
        DisplayCase{"TaTenAccounts", U"تا ۱۰ حساب", "fa", U"\uFE8F\uFE8E\uFEB4\uFEA3 10 \uFE8E\uFE97"},
        DisplayCase{"PersianDigitsOnly", U"۲۰۲۴", "fa", U"2024"},
        DisplayCase{"ArabicIndicDigitsKept", U"\u0663 أيام", "ar", U"\uFEE1\uFE8E\uFEF3\uFE83 \u0663"},
        DisplayCase{"LamAlefIsolated", U"لا", "fa", U"\uFEFB"},
        DisplayCase{"LamAlefFinal", U"بلا", "ar", U"\uFEFC\uFE91"},
        DisplayCase{"LamAlefWithMaddaAndHamzas", U"لآ لأ لإ", "ar", U"\uFEF9 \uFEF7 \uFEF5"},
        DisplayCase{"Allah", U"الله", "ar", U"\uFDF2"},
        // Allah joined to a letter before it is no ligature.
        DisplayCase{"AllahAfterJoiningLetter", U"بالله", "ar", U"\uFEEA\uFEE0\uFEDF\uFE8E\uFE91"},
        DisplayCase{"LoneLetterIsolated", U"ب", "fa", U"\uFE8F"},
        // The joiner joins and is dropped; the non-joiner breaks joining and is dropped too.
        DisplayCase{"ZeroWidthJoiner", U"ب\u200Dب", "fa", U"\uFE90\uFE91"},
        DisplayCase{"ZeroWidthJoinerAtEnd", U"ه\u200D", "fa", U"\uFEEB"},
        DisplayCase{"ZeroWidthNonJoiner", U"می\u200Cشود", "fa", U"\uFEA9\uFEEE\uFEB7\uFBFD\uFEE3"},
        DisplayCase{"TatweelJoinsAndStays", U"بـ", "fa", U"\u0640\uFE91"},
        DisplayCase{"TatweelJoinsOnBothSides", U"ـبـ", "fa", U"\u0640\uFE92\u0640"},
        // Only adjacent lam and alef make the ligature.
        DisplayCase{"TatweelKeepsLamAndAlefApart", U"لـا", "ar", U"\uFE8E\u0640\uFEDF"},
        DisplayCase{"ExplicitControlsLeftOut", U"\u202Bتا\u202C \u2067ب\u2069", "fa",
                    U"\uFE8F \uFE8E\uFE97"},
        DisplayCase{"MarksRemoved", U"بَ\u0670", "ar", U"\uFE8F"},
        // Brackets swap places and are mirrored.
        DisplayCase{"Brackets", U"(تا ۱۰ حساب)", "fa", U"(\uFE8F\uFE8E\uFEB4\uFEA3 10 \uFE8E\uFE97)"},
        DisplayCase{"LatinWordInside", U"Chrome را", "fa", U"\uFE8D\uFEAD Chrome"},
        DisplayCase{"TwoLines", U"تا\nحساب", "fa", U"\uFE8E\uFE97\n\uFE8F\uFE8E\uFEB4\uFEA3"},
        DisplayCase{"TrailingLineBreak", U"تا\n", "fa", U"\uFE8E\uFE97\n"}),
    [](const testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

TEST(DisplayText, LeavesTextAloneWhereNothingApplies) {
  struct Case {
    std::string text;
    const char* language;
  };
  for (const Case& c : {Case{"تا ۱۰ حساب", "en"}, Case{"تا ۱۰ حساب", "de"}, Case{"تا ۱۰ حساب", "xx"},
                        Case{"Pipeline completed", "fa"}, Case{"", "fa"}, Case{"简体中文 123", "ar"}}) {
    EXPECT_EQ(display_text(c.text, c.language), c.text) << c.language;
  }
  EXPECT_EQ(display_text("تا ۱۰ حساب"), "تا ۱۰ حساب");  // "en" by default
}

TEST(DisplayText, ValuesThatAreNoTextComeBackUnchanged) {
  for (const char* language : {"fa", "ar", "en"}) {
    EXPECT_EQ(display_text(common::Json(5), language), common::Json(5));
    EXPECT_TRUE(display_text(common::Json(), language).is_null());
  }
  EXPECT_EQ(display_text(common::Json("۱"), "fa"), common::Json("1"));
}

// Sources that make one component missing or failing.
RtlComponentSources with_missing_shaper() {
  RtlComponentSources sources = icu_rtl_component_sources();
  sources.shaper = []() -> std::shared_ptr<const TextShaper> {
    throw RtlComponentUnavailable("shaping data not installed");
  };
  return sources;
}

RtlComponentSources with_missing_reorderer() {
  RtlComponentSources sources = icu_rtl_component_sources();
  sources.reorderer = []() -> std::shared_ptr<const TextReorderer> {
    throw RtlComponentUnavailable("ubidi not installed");
  };
  return sources;
}

class FailingShaper : public TextShaper {
 public:
  std::u32string shape(std::u32string_view) const override { throw std::out_of_range("no form"); }
};

const std::string support_missing =
    "پشتیبانی نمایش فارسی/عربی بارگذاری نشد. لطفاً نصب برنامه را تعمیر کنید یا با پشتیبانی تماس "
    "بگیرید. جزئیات فنی: ICU Arabic shaping و ICU ubidi باید همراه برنامه نصب باشند.";
const std::string processing_unavailable =
    "پردازش راست\u200Cبه\u200Cچپ در دسترس نیست؛ کتابخانه\u200Cهای ICU Arabic shaping و ICU ubidi "
    "بارگذاری نشدند.";

template <typename Cause>
void expect_cause(const RTLProcessingError& error) {
  ASSERT_TRUE(error.cause());
  EXPECT_THROW(std::rethrow_exception(error.cause()), Cause);
}

TEST(RtlSupport, MissingComponentGivesTheTwoMissingMessages) {
  for (const auto& sources : {with_missing_shaper(), with_missing_reorderer()}) {
    ScopedRtlComponentSources scoped(sources);
    try {
      ensure_rtl_support("fa");
      ADD_FAILURE() << "ensure_rtl_support raised nothing";
    } catch (const RTLProcessingError& error) {
      EXPECT_EQ(error.what(), support_missing);
      expect_cause<RtlComponentUnavailable>(error);
    }
    try {
      display_text("حساب", "ar");
      ADD_FAILURE() << "display_text raised nothing";
    } catch (const RTLProcessingError& error) {
      EXPECT_EQ(error.what(), processing_unavailable);
      expect_cause<RtlComponentUnavailable>(error);
    }
    // Without Arabic script, or in another language, the components are never asked for.
    EXPECT_EQ(display_text("Hello", "fa"), "Hello");
    EXPECT_EQ(display_text("حساب", "de"), "حساب");
    EXPECT_NO_THROW(ensure_rtl_support("de"));
    EXPECT_NO_THROW(ensure_rtl_support("en"));
  }
}

TEST(RtlSupport, FailingComponentGivesTheProcessingMessageWithItsCause) {
  RtlComponentSources sources = icu_rtl_component_sources();
  sources.shaper = [] { return std::make_shared<const FailingShaper>(); };
  ScopedRtlComponentSources scoped(sources);
  EXPECT_NO_THROW(ensure_rtl_support("fa"));  // the components are there; they only fail at work
  try {
    display_text("حساب", "fa");
    ADD_FAILURE() << "display_text raised nothing";
  } catch (const RTLProcessingError& error) {
    EXPECT_STREQ(error.what(), "خطا در پردازش متن فارسی/عربی: std::out_of_range: no form");
    expect_cause<std::out_of_range>(error);
  }
}

TEST(RtlSupport, WorkingComponentsPassTheCheck) {
  EXPECT_NO_THROW(ensure_rtl_support("fa"));
  EXPECT_NO_THROW(ensure_rtl_support("ar"));
}

}  // namespace
}  // namespace pinemoth::i18n
