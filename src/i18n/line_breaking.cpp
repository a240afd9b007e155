/*
 * Splits text into lines by a width the caller measures, and prepares right-to-left text for
 * display line by line. break_into_lines cuts at the line breaks and break_paragraph fills each
 * piece greedily at blanks, both in logical order; wrap_for_display applies the display form
 * afterwards.
 */
#include "i18n/line_breaking.hpp"

#include "i18n/languages.hpp"
#include "i18n/rtl_display.hpp"

namespace pinemoth::i18n {
namespace {

// Greedy filling of one paragraph (a text without line breaks).
void break_paragraph(std::string_view paragraph, long long max_width, const MeasureWidth& measure,
                     std::vector<std::string>& lines) {
  std::size_t start = 0;  // first character of the line being filled
  while (start < paragraph.size() && paragraph[start] == ' ') ++start;
  if (start == paragraph.size()) {
    lines.emplace_back();
    return;
  }
  while (start < paragraph.size()) {
    // `end` is the end of the longest run of whole words from `start` that fits so far.
    std::size_t end = paragraph.find(' ', start);
    // The first word is accepted unmeasured, so every line takes at least one word and the loop
    // moves on even when that word is too wide.
    if (end == std::string_view::npos) end = paragraph.size();
    while (end < paragraph.size()) {
      std::size_t next_word = end;
      while (next_word < paragraph.size() && paragraph[next_word] == ' ') ++next_word;
      // Only blanks are left, so `end` stays before them and they are dropped.
      if (next_word == paragraph.size()) break;
      std::size_t next_end = paragraph.find(' ', next_word);
      if (next_end == std::string_view::npos) next_end = paragraph.size();
      // At one pixel per character and a width of 5, "aa bb cc" gives "aa bb" (exactly 5 fits) and
      // then "cc".
      if (measure(paragraph.substr(start, next_end - start)) > max_width) break;
      end = next_end;
    }
    lines.emplace_back(paragraph.substr(start, end - start));
    start = end;
    while (start < paragraph.size() && paragraph[start] == ' ') ++start;
  }
}

}  // namespace

std::vector<std::string> break_into_lines(std::string_view text, long long max_width, const MeasureWidth& measure) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A text ending in a line break gets a last empty line, and an empty text gives one empty line.
  while (true) {
    const std::size_t line_break = text.find('\n', start);
    const std::string_view paragraph =
        text.substr(start, line_break == std::string_view::npos ? std::string_view::npos : line_break - start);
    break_paragraph(paragraph, max_width, measure, lines);
    if (line_break == std::string_view::npos) break;
    start = line_break + 1;
  }
  return lines;
}

std::string wrap_for_display(std::string_view text, std::string_view language, long long max_width,
                             const MeasureWidth& measure_display) {
  if (!is_right_to_left(language)) return display_text(text, language);
  // The display form is used only for measuring here; the lines come back in logical order and are
  // prepared once more below.
  const std::vector<std::string> lines = break_into_lines(
      text, max_width, [&](std::string_view line) { return measure_display(display_text(line, language)); });
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += '\n';
    joined += display_text(lines[i], language);
  }
  return joined;
}

}  // namespace pinemoth::i18n
