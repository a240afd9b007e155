#pragma once
// Button texts that stay whole: a themed button draws its text on one line and cuts what does not
// fit its width (in a right-to-left text, the start). A text too wide for its button is broken into
// lines by its drawn width in the button's font, each line prepared for display (right-to-left
// texts are broken in logical order first), and broken anew whenever the width changes.
// GUI thread only.
#include <string>
#include <utility>
#include <vector>

#include "tk/widget.hpp"

namespace pinemoth::app {

// The display form of the logical `text` in `language` for `button`, broken into lines of at most
// `room` pixels in the button's font; a word wider than `room` stands alone on its line.
std::string button_display_text(const tk::Widget& button, const std::string& text, const std::string& language,
                                long long room);

// The pixels that `button`, `width` pixels wide, leaves for its text: its width less what its
// theme's elements take around the text.
long long button_text_room(const tk::Widget& button, long long width);

// Keeps the logical `text` of a button whose width its container fixes (a navigation button)
// broken to that width.
void keep_button_text_fitted(const tk::Widget& button, const std::string& text, const std::string& language);

// Keeps the buttons packed side by side in `row` within the row's width: while their one-line texts
// are too wide together, every text is broken to the widest line width at which the row fits.
// Each button comes with its logical text.
void keep_button_row_fitted(const tk::Widget& row, const std::vector<std::pair<tk::Widget, std::string>>& buttons,
                            const std::string& language);

}  // namespace pinemoth::app
