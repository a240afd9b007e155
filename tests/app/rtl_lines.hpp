#pragma once
// Checks on right-to-left texts that a widget shows broken into lines.
#include <sstream>
#include <string>
#include <vector>

#include "i18n/rtl_display.hpp"

namespace pinemoth::app::test {

inline std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  parts.push_back(text.substr(start));
  return parts;
}

// Whether the lines of `shown`, read from the top, hold the logical text in its order: each line is
// the display form of the next words of the same paragraph. An empty text when they do, else what
// went wrong.
inline std::string lines_out_of_order(const std::string& logical, const std::string& shown,
                                      const std::string& language) {
  const std::vector<std::string> lines = split(shown, '\n');
  std::size_t line = 0;
  for (const std::string& paragraph : split(logical, '\n')) {
    std::vector<std::string> words;
    for (const std::string& word : split(paragraph, ' '))
      if (!word.empty()) words.push_back(word);
    std::size_t next = 0;
    do {
      if (line == lines.size()) return "the shown text ends before: " + paragraph;
      std::string candidate;
      bool matched = words.empty() && lines[line].empty();
      while (!matched && next < words.size()) {
        candidate += (candidate.empty() ? "" : " ") + words[next++];
        matched = i18n::display_text(candidate, language) == lines[line];
      }
      if (!matched) return "line " + std::to_string(line) + " is no run of words of: " + paragraph;
      ++line;
    } while (next < words.size());
  }
  if (line != lines.size()) return "more lines shown than the text has";
  return "";
}

}  // namespace pinemoth::app::test
