#pragma once
// Arabic letter shaping on Unicode's own data: the joining type of each letter comes from ICU's
// character properties, and its presentation forms from ICU's decomposition data (the characters
// of the presentation-form blocks whose decomposition is tagged initial, medial, final or
// isolated). The table is built once, when the shaper is made.
//
// Rules beyond the plain joining of neighbours:
// - a letter that joins neither neighbour takes its isolated form, never its plain code point;
// - Arabic combining marks are removed;
// - any other character (a blank, a digit, Latin, punctuation, U+200C) breaks joining;
// - the tatweel stays and joins on both sides; U+200D joins its neighbours and is dropped;
// - the only ligatures are Allah and the four lam-alef forms.
#include <string>
#include <string_view>
#include <unordered_map>

#include "i18n/rtl_components.hpp"

namespace pinemoth::i18n {

class IcuArabicShaper : public TextShaper {
 public:
  // Throws RtlComponentUnavailable when ICU's data lacks the forms the shaping needs.
  IcuArabicShaper();
  std::u32string shape(std::u32string_view text) const override;

  struct Forms {
    char32_t isolated = 0;
    char32_t final = 0;
    char32_t initial = 0;
    char32_t medial = 0;
  };

 private:
  struct Letter;
  Letter letter_at(std::u32string_view text, std::size_t i) const;
  bool joins_forward(std::u32string_view text, std::size_t i) const;
  bool joins_backward(std::u32string_view text, std::size_t i) const;

  std::unordered_map<char32_t, Forms> letters_;
  std::unordered_map<char32_t, Forms> lam_alef_;  // keyed by the alef; isolated and final only
  char32_t allah_ = 0;
};

}  // namespace pinemoth::i18n
