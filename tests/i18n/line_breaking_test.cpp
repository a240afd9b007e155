/*
 * Tests line breaking against a made-up font, so that widths are exact and need no real text
 * drawing. The first suite calls break_into_lines on plain text. The WrapForDisplay tests then
 * check how wrapping and display preparation combine: right-to-left text is broken in logical
 * order and its lines prepared one by one, while other text passes through unbroken.
 */
#include "i18n/line_breaking.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "i18n/rtl_display.hpp"

namespace pinemoth::i18n {
namespace {

// Ten pixels per character.
long long ten_per_character(std::string_view text) {
  long long characters = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx; skipping them counts characters instead of
  // bytes. "é" takes two bytes but adds one, so it measures 10.
  for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return 10 * characters;
}

struct BreakCase {
  const char* name;
  const char* text;
  long long width;
  std::vector<std::string> lines;
};

void PrintTo(const BreakCase& c, std::ostream* out) { *out << c.name; }

class LineBreaking : public testing::TestWithParam<BreakCase> {};

TEST_P(LineBreaking, FillsLinesWithWholeWords) {
  const BreakCase& c = GetParam();
  EXPECT_EQ(break_into_lines(c.text, c.width, ten_per_character), c.lines);
}

// A line may be exactly as wide as the limit: at 50, "aa bb" has five characters and fits, while
// "aa bb cc" would need 80. A word wider than the limit is not split but gets a line to itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineBreaking,
    testing::Values(BreakCase{"FitsOnOneLine", "aa bb", 50, {"aa bb"}},
                    BreakCase{"ExactWidthFits", "aa bb cc", 80, {"aa bb cc"}},
                    BreakCase{"BreaksAtTheLastBlankThatFits", "aa bb cc dd", 50, {"aa bb", "cc dd"}},
                    BreakCase{"BlanksAtABreakAreDropped", "aa   bb    cc", 40, {"aa", "bb", "cc"}},
                    BreakCase{"OwnLineBreaksAreKept", "aa\nbb cc\n\ndd", 100, {"aa", "bb cc", "", "dd"}},
                    BreakCase{"LongWordOverflowsAlone", "a verylongword b", 50, {"a", "verylongword", "b"}},
                    BreakCase{"MultiByteCharactersCountOnce", "ééé ééé", 60, {"ééé", "ééé"}},
                    BreakCase{"EmptyText", "", 50, {""}}),
    [](const testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  // The rest after the last line break is added even when empty, so the result has at least one
  // line and front() and back() are valid.
  lines.push_back(text.substr(start));
  return lines;
}

TEST(WrapForDisplay, RightToLeftLinesKeepTheSentenceOrder) {
  const std::string sentence = "فقط یک حساب اینستاگرام در نسخه رایگان پشتیبانی می‌شود";
  // 120 pixels hold twelve characters. The first three words take eleven with their blanks, so the
  // fourth starts a new line. Preparing the whole sentence before breaking it could put its last
  // words on the first line.
  const std::vector<std::string> lines = split_lines(wrap_for_display(sentence, "fa", 120, ten_per_character));
  ASSERT_GT(lines.size(), 1u);
  // The first line on screen holds the sentence's first words, prepared on their own.
  EXPECT_EQ(lines.front(), display_text("فقط یک حساب", "fa"));
  EXPECT_EQ(lines.back(), display_text("می‌شود", "fa"));
  for (const std::string& line : lines) EXPECT_LE(ten_per_character(line), 120);
}

TEST(WrapForDisplay, MeasuresTheDisplayForm) {
  std::vector<std::string> measured;
  wrap_for_display("سلام دنیا", "ar", 1000, [&](std::string_view text) {
    measured.emplace_back(text);
    // Zero width makes everything fit, so the last text measured is the complete one, and it must
    // be in the form that gets drawn.
    return 0LL;
  });
  ASSERT_FALSE(measured.empty());
  EXPECT_EQ(measured.back(), display_text("سلام دنیا", "ar"));
}

TEST(WrapForDisplay, LeftToRightTextIsLeftToTheWidget) {
  const std::string long_text = "a text that is much wider than its widget";
  // The text measures 410 against a width of 10, yet no line break is put in.
  for (const char* language : {"en", "de", "zh"})
    EXPECT_EQ(wrap_for_display(long_text, language, 10, ten_per_character), long_text) << language;
}

}  // namespace
}  // namespace pinemoth::i18n
