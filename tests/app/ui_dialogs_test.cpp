#include "app/ui_dialogs.hpp"

#include <gtest/gtest.h>

#include <map>

#include "tk/interp.hpp"
#include "window_fixture.hpp"
#include "platform/interface_font.hpp"

namespace pinemoth::app {
namespace {

using test::act_on_next_dialog;
using test::find_widgets;
using test::pack_info;

// A key pressed while the dialog has the keyboard focus.
void press(const tk::Widget& dialog, const std::string& key) {
  test::give_focus(dialog);
  dialog.interp().call({"event", "generate", dialog.path(), key, "-when", "now"});
}

TEST(LocalizedDialog, EveryWayOfAnsweringAQuestion) {
  const struct {
    const char* name;
    std::function<void(const tk::Widget&)> act;
    bool answer;
  } cases[] = {
      {"OK button", [](const tk::Widget& d) { find_widgets(d, "Button")[1].call({"invoke"}); }, true},
      {"Return key", [](const tk::Widget& d) { press(d, "<Return>"); }, true},
      {"Cancel button", [](const tk::Widget& d) { find_widgets(d, "Button")[0].call({"invoke"}); }, false},
      {"Escape key", [](const tk::Widget& d) { press(d, "<Escape>"); }, false},
      {"window closed", nullptr, false},
  };
  tk::Interp tk;
  const tk::Widget root = tk::Widget::root(tk);
  for (const auto& c : cases) {
    act_on_next_dialog(tk, c.act);
    EXPECT_EQ(show_localized_dialog(root, "Sure?", "en", "خروج", true), std::optional<bool>(c.answer)) << c.name;
  }
}

TEST(LocalizedDialog, NoticeAnswersNothingHoweverItCloses) {
  tk::Interp tk;
  const tk::Widget root = tk::Widget::root(tk);
  for (const char* key : {"<Return>", "<Escape>", ""}) {
    act_on_next_dialog(tk, [key](const tk::Widget& d) {
      if (*key) press(d, key);
    });
    EXPECT_EQ(show_localized_dialog(root, "Notice", "en"), std::nullopt) << key;
  }
  const auto seen = act_on_next_dialog(tk, [](const tk::Widget& d) {
    const auto buttons = find_widgets(d, "Button");
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].cget("-text"), "OK");
    buttons[0].call({"invoke"});
  });
  show_localized_warning(root, "Careful", "en");
  EXPECT_EQ(seen->title, "Warning");
  EXPECT_EQ(seen->message, "Careful");
}

TEST(LocalizedDialog, DirectionFollowsTheLanguage) {
  tk::Interp tk;
  const tk::Widget root = tk::Widget::root(tk);
  for (const char* language : {"fa", "ar", "en", "xx"}) {
    const bool rtl = std::string(language) == "fa" || std::string(language) == "ar";
    act_on_next_dialog(tk, [&](const tk::Widget& d) {
      const tk::Widget message = find_widgets(d, "Message")[0];
      EXPECT_EQ(message.cget("-justify"), rtl ? "right" : "left");
      EXPECT_EQ(message.cget("-anchor"), rtl ? "e" : "w");
      const auto buttons = find_widgets(d, "Button");
      ASSERT_EQ(buttons.size(), 2u);
      // Cancel is packed first on the reading side, with 8 pixels on its right in both directions.
      const auto cancel = pack_info(buttons[0]);
      EXPECT_EQ(cancel.at("-side"), rtl ? "right" : "left");
      EXPECT_EQ(cancel.at("-padx"), "0 8");
      EXPECT_EQ(pack_info(buttons[1]).at("-side"), rtl ? "right" : "left");
      EXPECT_EQ(pack_info(tk::Widget(tk, cancel.at("-in"))).at("-anchor"), rtl ? "e" : "w");
    });
    show_localized_dialog(root, "text", language, "هشدار", true);
  }
}

TEST(LocalizedDialog, FontComesFromTheParentElseSegoeUi) {
  tk::Interp tk;
  const tk::Widget root = tk::Widget::root(tk);
  for (const std::string family : {"", "Vazir FD"}) {
    act_on_next_dialog(tk, [&](const tk::Widget& d) {
      const std::string expected = family.empty() ? platform::interface_font_family("Segoe UI") : family;
      EXPECT_EQ(tk.call({"lindex", find_widgets(d, "Message")[0].cget("-font"), 0}).str(), expected);
      for (const tk::Widget& button : find_widgets(d, "Button"))
        EXPECT_EQ(tk.call({"lindex", button.cget("-font"), 0}).str(), expected);
    });
    show_localized_dialog(root, "text", "en", "هشدار", true, family);
  }
}

TEST(LocalizedDialog, MessageIsShownAsPassedAndTheTitleIsPrepared) {
  tk::Interp tk;
  const tk::Widget root = tk::Widget::root(tk);
  const auto seen = act_on_next_dialog(tk, nullptr);
  show_localized_warning(root, "Plain English", "fa", "خطا");
  EXPECT_EQ(seen->message, "Plain English");
  EXPECT_FALSE(seen->title.empty());
  EXPECT_NE(seen->title, "خطا");  // shaped and reordered for display
}

TEST(LocalizedDialog, WidthStaysWithinItsLimits) {
  tk::Interp tk;
  const tk::Widget root = tk::Widget::root(tk);
  // The message wraps at 440 pixels, so only a short one meets a limit (the lower one).
  for (const std::string message : {std::string("Hi"), std::string(400, 'W')}) {
    act_on_next_dialog(tk, [&](const tk::Widget& d) {
      tk.update_idletasks();
      const std::string geometry = tk.eval({"wm", "geometry", d.path()});
      const long long width = std::stoll(geometry.substr(0, geometry.find('x')));
      if (message == "Hi") EXPECT_EQ(width, 360) << geometry;
      EXPECT_GE(width, 360);
      EXPECT_LE(width, 520);
    });
    show_localized_warning(root, message, "en");
  }
}

}  // namespace
}  // namespace pinemoth::app
