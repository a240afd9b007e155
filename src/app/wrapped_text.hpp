#pragma once
// Texts for widgets that wrap (labels with a wrap length, message widgets, the guide's text widget).
// Right-to-left texts are broken into lines by their width in the widget's font before they are
// prepared, so that the first line on screen holds the start of the sentence; left-to-right texts
// are left to the widget's own wrapping. GUI thread only.
#include <string>
#include <string_view>

#include "tk/interp.hpp"
#include "tk/widget.hpp"

namespace pinemoth::app {

// The font that `widget` draws its text in: its own -font, else its style's, else TkDefaultFont.
tk::Value widget_font(const tk::Widget& widget);

// The logical `text` in `language`'s display form for a widget that wraps at `width` pixels in `font`.
std::string wrapped_display_text(const tk::Widget& widget, const tk::Value& font, std::string_view text,
                                 std::string_view language, long long width);

// Gives `widget` the logical `text` prepared by `wrapped_display_text` in its own font, and sets its
// wrap option (`-wraplength` of a label, `-width` of a message) to `width`, or to the widest line
// when an unbreakable word is wider, so that the widget breaks no prepared line again. Returns the
// widget, to be packed or placed.
tk::Widget set_wrapped_text(const tk::Widget& widget, std::string_view text, std::string_view language, long long width,
                      const std::string& wrap_option = "-wraplength");

}  // namespace pinemoth::app

namespace pinemoth::app {

// Fills the read-only text widget `text` with the logical `content`. A right-to-left content is
// broken to the widget's inner width, right-justified, and broken again whenever that width changes;
// any other content is prepared once. The widget wraps at word boundaries either way.
void show_wrapped_in_text_widget(const tk::Widget& text, const std::string& content, const std::string& language);

}  // namespace pinemoth::app
