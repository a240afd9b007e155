/*
 * Turns logical text into display lines and hands them to Tk widgets that wrap. The widget's font
 * is looked up first, since the line breaker gets its widths through a callback that runs Tk's own
 * font measurement. Labels and messages are filled once, while a text widget with right-to-left
 * content keeps a handler that fills it again on resizing.
 */
#include "app/wrapped_text.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "i18n/languages.hpp"
#include "i18n/line_breaking.hpp"
#include "i18n/rtl_display.hpp"

namespace pinemoth::app {
namespace {

long long measure(const tk::Widget& widget, const tk::Value& font, std::string_view text) {
  return widget.interp().call({"font", "measure", font, "-displayof", widget.path(), text}).to_int();
}

// The width that a text widget's lines have: its width without its border, highlight and padding.
long long inner_width(const tk::Widget& text) {
  const long long frame = std::stoll(text.cget("-borderwidth")) + std::stoll(text.cget("-highlightthickness")) +
                          std::stoll(text.cget("-padx"));
  // The frame lies on both sides: a width of 400 with border 1, highlight 0 and padding 10 leaves
  // 400 - 2 * 11 = 378.
  return text.winfo("width") - 2 * frame;
}

void replace_text(const tk::Widget& text, const std::string& shown, const std::vector<tk::Value>& tags) {
  // A disabled text widget ignores insert and delete, even from code, so it is enabled for the
  // change and disabled again after it.
  text.configure({"-state", "normal"});
  text.call({"delete", "1.0", "end"});
  text.call({"insert", "1.0", shown, tk::Value(tags)});
  text.configure({"-state", "disabled"});
}

}  // namespace

tk::Value widget_font(const tk::Widget& widget) {
  const std::string own = widget.cget("-font");
  if (!own.empty()) return tk::Value(own);
  // A themed widget without a font of its own takes its style's.
  std::string style;
  // A classic widget has no -style option and raises an error; the empty style then gives way to
  // the widget class, which for a ttk label is the style name TLabel.
  try {
    style = widget.cget("-style");
  } catch (const tk::TclError&) {
  }
  if (style.empty()) style = widget.widget_class();
  const std::string styled = widget.interp().eval({"ttk::style", "lookup", style, "-font"});
  return tk::Value(styled.empty() ? std::string("TkDefaultFont") : styled);
}

std::string wrapped_display_text(const tk::Widget& widget, const tk::Value& font, std::string_view text,
                                 std::string_view language, long long width) {
  return i18n::wrap_for_display(text, language, width,
                                [&](std::string_view line) { return measure(widget, font, line); });
}

tk::Widget set_wrapped_text(const tk::Widget& widget, std::string_view text, std::string_view language, long long width,
                      const std::string& wrap_option) {
  const tk::Value font = widget_font(widget);
  const std::string shown = wrapped_display_text(widget, font, text, language, width);
  // Only right-to-left texts come broken into lines; the widget wraps any other text itself.
  long long widest = width;
  if (i18n::is_right_to_left(language)) {
    std::size_t start = 0;
    // The `<=` lets an empty text, or the empty line after a final newline, be measured once as
    // width 0 before `start` passes the end.
    while (start <= shown.size()) {
      std::size_t end = shown.find('\n', start);
      if (end == std::string::npos) end = shown.size();
      widest = std::max(widest, measure(widget, font, std::string_view(shown).substr(start, end - start)));
      start = end + 1;
    }
  }
  widget.configure({"-text", shown, wrap_option, widest});
  return widget;
}

void show_wrapped_in_text_widget(const tk::Widget& text, const std::string& content, const std::string& language) {
  text.configure({"-wrap", "word"});
  if (!i18n::is_right_to_left(language)) {
    replace_text(text, i18n::display_text(content, language), {});
    return;
  }
  text.call({"tag", "configure", "right_to_left", "-justify", "right"});
  const tk::Value font = widget_font(text);
  auto fill = [text, content, language, font, shown_width = std::make_shared<long long>(-1)] {
    // Before the widget is mapped its width is 1: the requested width stands in for it.
    long long width = inner_width(text);
    if (width <= 1) width = text.winfo("reqwidth");
    // Configure events also come for height changes, and only a new width needs new breaks. The
    // last width sits behind a shared pointer so that the direct call and the bound copy of `fill`
    // see the same value.
    if (width == *shown_width) return;
    *shown_width = width;
    replace_text(text, wrapped_display_text(text, font, content, language, width), {"right_to_left"});
  };
  fill();
  text.bind("<Configure>", [fill](const tk::Event&) {
    fill();
    return tk::Propagation::proceed;
  });
}

}  // namespace pinemoth::app
