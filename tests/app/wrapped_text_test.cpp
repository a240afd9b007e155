/*
 * Checks how translated texts are broken into lines, in the message of a warning dialog and in a
 * ttk label. Both tests compare the text a widget ends up showing with the logical text it was
 * made from: right-to-left lines must stay in reading order and fit a width in pixels. Widths are
 * therefore measured through Tk with the widget's own font, not counted in characters.
 */
#include "app/wrapped_text.hpp"

#include <gtest/gtest.h>

#include "app/ui_dialogs.hpp"
#include "i18n/rtl_display.hpp"
#include "i18n/translate.hpp"
#include "rtl_lines.hpp"
#include "tk/interp.hpp"
#include "window_fixture.hpp"

namespace pinemoth::app {
namespace {

using test::lines_out_of_order;
using test::split;

long long drawn_width(const tk::Widget& widget, const std::string& text) {
  return widget.interp().call({"font", "measure", widget_font(widget), text}).to_int();
}

// Wider than the dialog's 440 pixels in both languages.
const struct {
  const char* language;
  const char* key;
} long_warnings[] = {
    {"fa", "The Free edition supports only one Instagram account. Remove the extra accounts first."},
    {"ar", "Invalid Instagram username. Use 1–30 letters, numbers, periods or underscores."},
};

TEST(WrappedDialogMessage, FirstLineHoldsTheStartOfTheSentence) {
  tk::Interp tk;
  const tk::Widget root = tk::Widget::root(tk);
  for (const auto& c : long_warnings) {
    const std::string logical = i18n::translate(c.key, c.language, i18n::ApplyBidi::no);
    // A translation equal to its key counts as missing, and the checks below would then run on the
    // English key.
    ASSERT_NE(logical, c.key) << "no catalog text for " << c.key;
    std::string shown;
    std::vector<long long> widths;
    // The action is set up before the warning is shown, because it runs from a timer while the
    // dialog is up. It fills the locals by reference, and they are read once
    // show_localized_warning has returned.
    test::act_on_next_dialog(tk, [&](const tk::Widget& dialog) {
      const tk::Widget message = test::find_widgets(dialog, "Message").front();
      shown = message.cget("-text");
      for (const std::string& line : split(shown, '\n')) widths.push_back(drawn_width(message, line));
    });
    show_localized_warning(root, logical, c.language);
    // With a single line, the order check below would have nothing to prove.
    ASSERT_GT(split(shown, '\n').size(), 1u) << c.language << ": " << shown;
    EXPECT_EQ(lines_out_of_order(logical, shown, c.language), "") << c.language << ": " << shown;
    for (const long long width : widths) EXPECT_LE(width, 440) << c.language;
  }
}

TEST(WrappedLabel, BreaksRightToLeftTextsAndLeavesOthersToTheLabel) {
  tk::Interp tk;
  const tk::Widget root = tk::Widget::root(tk);
  const std::string long_word(60, 'W');
  const struct {
    const char* name;
    std::string text;
    const char* language;
    bool broken;       // the label gets line breaks of its own
    bool overflows;    // the wrap length grows to the widest line
  } cases[] = {
      {"persian sentence", "فقط یک حساب اینستاگرام در نسخه رایگان پشتیبانی می‌شود و بیشتر از آن نه", "fa", true, false},
      {"persian with an unbreakable word", "حساب " + long_word + " حساب", "fa", true, true},
      {"english sentence", "Only one Instagram account is supported in the Free edition, and no more", "en", false, false},
  };
  for (const auto& c : cases) {
    const tk::Widget label = root.create("ttk::label");
    set_wrapped_text(label, c.text, c.language, 150);
    const std::string shown = label.cget("-text");
    const long long wrap = std::stoll(label.cget("-wraplength"));
    EXPECT_EQ(shown.find('\n') != std::string::npos, c.broken) << c.name;
    if (c.broken) {
      EXPECT_EQ(lines_out_of_order(c.text, shown, c.language), "") << c.name;
      long long widest = 0;
      for (const std::string& line : split(shown, '\n')) widest = std::max(widest, drawn_width(label, line));
      // Sixty W's cannot fit in 150 pixels, so the wrap length must grow to the widest line; at
      // 150 the label would break that line a second time.
      EXPECT_EQ(wrap, c.overflows ? widest : 150) << c.name;
    } else {
      EXPECT_EQ(shown, i18n::display_text(c.text, c.language)) << c.name;
      EXPECT_EQ(wrap, 150) << c.name;
    }
    label.destroy();
  }
}

}  // namespace
}  // namespace pinemoth::app
