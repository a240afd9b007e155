#include "app/button_fitting.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <string_view>

#include "app/row_layout.hpp"
#include "i18n/languages.hpp"
#include "i18n/line_breaking.hpp"
#include "i18n/rtl_display.hpp"

namespace pinemoth::app {
namespace {

std::string style_of(const tk::Widget& button) {
  const std::string style = button.cget("-style");
  return style.empty() ? button.widget_class() : style;
}

// Measures drawn widths in the button's font, each text once.
class Measure {
 public:
  explicit Measure(const tk::Widget& button) : button_(button) {
    const std::string font = button.interp().eval({"ttk::style", "lookup", style_of(button), "-font"});
    font_ = tk::Value(font.empty() ? std::string("TkDefaultFont") : font);
  }
  long long operator()(std::string_view text) {
    const std::string key(text);
    const auto found = widths_.find(key);
    if (found != widths_.end()) return found->second;
    const long long width =
        button_.interp().call({"font", "measure", font_, "-displayof", button_.path(), key}).to_int();
    widths_.emplace(key, width);
    return width;
  }
  long long widest_line(std::string_view shown) {
    long long widest = 0;
    std::size_t start = 0;
    while (start <= shown.size()) {
      std::size_t end = shown.find('\n', start);
      if (end == std::string_view::npos) end = shown.size();
      widest = std::max(widest, (*this)(shown.substr(start, end - start)));
      start = end + 1;
    }
    return widest;
  }

 private:
  tk::Widget button_;
  tk::Value font_;
  std::map<std::string, long long> widths_;
};

std::string display_text_in_lines(const std::string& text, const std::string& language, long long room,
                                  Measure& measure) {
  const i18n::MeasureWidth width_of = [&measure](std::string_view line) { return measure(line); };
  if (i18n::is_right_to_left(language)) return i18n::wrap_for_display(text, language, room, width_of);
  // Left to right the display form keeps the order of the words, so it can be broken as it is.
  const std::vector<std::string> lines = i18n::break_into_lines(i18n::display_text(text, language), room, width_of);
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) joined += (i > 0 ? "\n" : "") + lines[i];
  return joined;
}

// The width that a button takes besides its text, and the least width that it gives its text, as its
// theme lays it out. The style's options do not tell them: an element may take more than its option
// says (the clam theme draws a border of 1 pixel 2 pixels wide), and a negative -width asks for a
// least width in average characters. So a bare button of the same style and width is asked.
struct ButtonFrame {
  long long around_text = 0;
  long long least_text = 0;

  static ButtonFrame of(const tk::Widget& button) {
    const tk::Widget probe = tk::Widget::root(button.interp())
                                 .create("ttk::button", {"-style", style_of(button), "-width", button.cget("-width")});
    const long long least = probe.winfo("reqwidth");
    probe.configure({"-width", 0});
    const long long around = probe.winfo("reqwidth");
    probe.destroy();
    return {around, least - around};
  }
  long long width_for(long long text_width) const { return around_text + std::max(text_width, least_text); }
};

constexpr long long unlimited = std::numeric_limits<long long>::max() / 4;

}  // namespace

std::string button_display_text(const tk::Widget& button, const std::string& text, const std::string& language,
                                long long room) {
  Measure measure(button);
  return display_text_in_lines(text, language, room, measure);
}

long long button_text_room(const tk::Widget& button, long long width) {
  return width - ButtonFrame::of(button).around_text;
}

void keep_button_text_fitted(const tk::Widget& button, const std::string& text, const std::string& language) {
  button.configure({"-text", i18n::display_text(text, language)});
  auto shown_width = std::make_shared<long long>(-1);
  button.bind("<Configure>", [button, text, language, shown_width](const tk::Event&) {
    // Before its first layout a widget is 1 pixel wide; a change of height alone changes nothing.
    const long long width = button.winfo("width");
    if (width <= 1 || width == *shown_width) return tk::Propagation::proceed;
    *shown_width = width;
    button.configure({"-text", button_display_text(button, text, language, button_text_room(button, width))});
    return tk::Propagation::proceed;
  });
}

void keep_button_row_fitted(const tk::Widget& row, const std::vector<std::pair<tk::Widget, std::string>>& buttons,
                            const std::string& language) {
  for (const auto& [button, text] : buttons) button.configure({"-text", i18n::display_text(text, language)});
  auto shown_width = std::make_shared<long long>(-1);
  row.bind("<Configure>", [row, buttons, language, shown_width](const tk::Event&) {
    const long long width = row.winfo("width");
    if (width <= 1 || width == *shown_width || buttons.empty()) return tk::Propagation::proceed;
    *shown_width = width;

    std::vector<Measure> measures;
    std::vector<ButtonFrame> frames;
    std::vector<long long> outside;  // what pack leaves around each button
    for (const auto& [button, text] : buttons) {
      measures.emplace_back(button);
      frames.push_back(ButtonFrame::of(button));
      outside.push_back(pack_padding(button));
    }
    const auto texts_at = [&](long long room) {
      std::vector<std::string> shown;
      for (std::size_t i = 0; i < buttons.size(); ++i)
        shown.push_back(display_text_in_lines(buttons[i].second, language, room, measures[i]));
      return shown;
    };
    const auto row_width = [&](const std::vector<std::string>& shown) {
      long long total = 0;
      for (std::size_t i = 0; i < shown.size(); ++i)
        total += frames[i].width_for(measures[i].widest_line(shown[i])) + outside[i];
      return total;
    };

    std::vector<std::string> shown = texts_at(unlimited);
    if (row_width(shown) > width) {
      // The widest line width at which the row still fits; at worst every word on a line of its own.
      long long low = 1, high = 0;
      for (std::size_t i = 0; i < shown.size(); ++i) high = std::max(high, measures[i].widest_line(shown[i]));
      while (low < high) {
        const long long middle = low + (high - low + 1) / 2;
        if (row_width(texts_at(middle)) <= width)
          low = middle;
        else
          high = middle - 1;
      }
      shown = texts_at(low);
    }
    for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i].first.configure({"-text", shown[i]});
    return tk::Propagation::proceed;
  });
}

}  // namespace pinemoth::app
