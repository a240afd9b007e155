#pragma once
// Bidirectional reordering with ICU's ubidi: the paragraph level is fixed at right to left instead
// of being taken from the text, each line is reordered on its own and keeps its line break at its
// end, mirrored characters are mirrored in right-to-left runs, and explicit direction controls and
// boundary-neutral characters (U+200C and U+200D among them) are left out, as rule X9 has it.
#include <string>
#include <string_view>

#include "i18n/rtl_components.hpp"

namespace pinemoth::i18n {

// A failure reported by ICU while reordering.
class BidiReorderingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IcuBidiReorderer : public TextReorderer {
 public:
  // Throws RtlComponentUnavailable when ubidi cannot be used at all.
  IcuBidiReorderer();
  std::u32string reorder(std::u32string_view text) const override;
};

}  // namespace pinemoth::i18n
