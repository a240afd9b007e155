#pragma once
// Breaking text into lines by its drawn width, for widgets that would otherwise wrap a prepared
// right-to-left text themselves: they break the finished visual string from its left end, which
// puts the end of the sentence on the first line. So the text is broken in logical order first and
// each line is prepared on its own. No window is needed: the caller supplies the measurement.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pinemoth::i18n {

// The drawn width of a text, in pixels.
using MeasureWidth = std::function<long long(std::string_view text)>;

// The lines of `text`, each as wide as `max_width` at most: lines end at the text's own line breaks
// and at blanks (the blanks at a break are dropped). A word wider than `max_width` stands alone on
// its line and overflows it; an empty paragraph stays an empty line.
std::vector<std::string> break_into_lines(std::string_view text, long long max_width, const MeasureWidth& measure);

// The display form of the logical `text` for a widget `max_width` pixels wide. In "fa" and "ar" the
// text is broken into lines by the width of their display forms, each line is prepared for display
// and the lines are joined by line breaks. Any other language gets plain `display_text`, since the
// widget's own wrapping breaks a left-to-right text correctly. Raises what `display_text` raises.
std::string wrap_for_display(std::string_view text, std::string_view language, long long max_width,
                             const MeasureWidth& measure_display);

}  // namespace pinemoth::i18n
