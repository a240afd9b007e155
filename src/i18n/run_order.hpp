#pragma once
// Right-to-left display preparation for a text output that shapes and orders each run by itself
// (see platform/text_output.hpp). Such an output gets the text with its pieces in visual order
// (first piece leftmost, the paragraph right to left) and the letters of each right-to-left word
// in logical order and unshaped, so that the output's own shaping and ordering of the word reads
// right. Between two pieces stands a LEFT-TO-RIGHT MARK: whether the toolkit hands the output the
// whole line at once or one piece at a time (a piece that needs another font is drawn apart), the
// output then keeps the pieces where they stand.
#include <string>
#include <string_view>

namespace pinemoth::i18n {

inline constexpr char32_t left_to_right_mark = U'\u200E';

// Logical text in, text for the shaping output out; each line is ordered on its own and keeps its
// line break. Throws BidiReorderingError (i18n/bidi_reorderer.hpp) when ICU fails.
std::u32string order_for_shaping_output(std::u32string_view text);

}  // namespace pinemoth::i18n
