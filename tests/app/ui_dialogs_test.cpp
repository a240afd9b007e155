#include "app/ui_dialogs.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "app/app_free.hpp"
#include "i18n/languages.hpp"
#include "i18n/rtl_display.hpp"
#include "platform/process.hpp"
#include "platform/text_drawing.hpp"
#include "support/environment.hpp"

#include "i18n/translate.hpp"
#include "support/own_display.hpp"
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

// The system's own file dialog (Windows) orders and shapes its file types itself; Tk's draws them
// as given.
TEST(FileDialogText, FileTypesComeInTheFormTheDialogDraws) {
  const std::string logical = i18n::translate("All files", "fa", i18n::ApplyBidi::no);
  EXPECT_EQ(file_dialog_text("All files", "fa"),
            platform::file_dialogs_order_text() ? logical : i18n::display_text(logical, "fa"));
  EXPECT_NE(i18n::display_text(logical, "fa"), logical);
  EXPECT_EQ(file_dialog_text("All files", "en"), "All files");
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
    const bool rtl = i18n::is_right_to_left(language);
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

TEST(LocalizedDialog, MessageIsShownAsPassed) {
  tk::Interp tk;
  const tk::Widget root = tk::Widget::root(tk);
  const auto seen = act_on_next_dialog(tk, nullptr);
  show_localized_warning(root, "Plain English", "fa", "خطا");
  EXPECT_EQ(seen->message, "Plain English");
}

// The window manager draws the title bar and orders and shapes its text itself: the title goes to
// it in reading order, as the catalog holds it, where a prepared text would be reversed twice.
TEST(LocalizedDialog, TitleGoesToTheWindowManagerInReadingOrder) {
  tk::Interp tk;
  const tk::Widget root = tk::Widget::root(tk);
  const struct {
    const char* language;
    const char* title;
  } cases[] = {{"fa", "خطا"}, {"ar", "خطا"}, {"ar", "هشدار"}, {"fa", "خروج"}, {"hi", "هشدار"}};
  for (const auto& c : cases) {
    const auto seen = act_on_next_dialog(tk, nullptr);
    show_localized_warning(root, "text", c.language, c.title);
    EXPECT_EQ(seen->title, i18n::translate(c.title, c.language, i18n::ApplyBidi::no)) << c.language << " " << c.title;
  }
}

TEST(LocalizedDialog, WidthStaysWithinItsLimits) {
  tk::Interp tk;
  const tk::Widget root = tk::Widget::root(tk);
  // The message wraps at 440 pixels, so only a short one meets a limit (the lower one).
  for (const std::string& message : {std::string("Hi"), std::string(400, 'W')}) {
    act_on_next_dialog(tk, [&](const tk::Widget& d) {
      tk.update_idletasks();
      const std::string geometry = tk.eval({"wm", "geometry", d.path()});
      const long long width = std::stoll(geometry.substr(0, geometry.find('x')));
      if (message == "Hi") {
        EXPECT_EQ(width, 360) << geometry;
      }
      EXPECT_GE(width, 360);
      EXPECT_LE(width, 520);
    });
    show_localized_warning(root, message, "en");
  }
}

}  // namespace
}  // namespace pinemoth::app

namespace pinemoth::app {
namespace {

// Real pointer input through the X server, as a user's hand makes it (xdotool); null where
// xdotool cannot be started.
std::unique_ptr<platform::ChildProcess> x_input(std::vector<std::string> actions) {
  actions.insert(actions.begin(), "xdotool");
  try {
    return platform::start_process(actions);
  } catch (const platform::ProcessError&) {
    return nullptr;
  }
}

// A dialog opened by a press that is still held (a held button, the second press of a quick
// double-click) takes the grab and the focus once it is on screen: it is built whole and the
// Return key answers it.
TEST(LocalizedDialog, OpenedUnderAHeldButtonTakesTheGrabAndTheKeys) {
#ifdef _WIN32
  GTEST_SKIP() << "the held pointer is driven through an X display of its own and xdotool, which Windows lacks";
#endif
  const struct {
    const char* name;
    const char* sequence;
    std::vector<std::string> hand;  // after the pointer has moved over the button
  } cases[] = {
      {"held press", "<ButtonPress-1>", {"mousedown", "1", "sleep", "0.12", "mouseup", "1"}},
      {"double-click, second press held", "<Double-1>",
       {"click", "1", "mousedown", "1", "sleep", "0.12", "mouseup", "1"}},
  };
  const pinemoth::test::OwnDisplay display;
  if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
  // One interpreter for all cases, so that the display keeps its one client throughout.
  tk::Interp tk;
  const tk::Widget root = tk::Widget::root(tk);
  tk.call({"wm", "geometry", ".", "300x150+100+100"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const tk::Widget& child : root.children()) child.destroy();
    const tk::Widget button = root.create("button", {"-text", "Open"});
    button.pack({"-fill", "both", "-expand", true});
    std::optional<bool> answer;
    std::string failure;
    bool opened = false;
    button.bind(c.sequence, [&](const tk::Event&) {
      try {
        answer = show_localized_dialog(root, "Sure?", "en", "خروج", true);
      } catch (const std::exception& error) {
        failure = error.what();
      }
      opened = true;
      return tk::Propagation::proceed;
    });
    tk.update();

    // Once the dialog is on screen with its buttons, the hand lets go and Return is pressed.
    test::poll_until(tk, 20, [&] {
      for (const tk::Widget& top : root.children()) {
        if (top.widget_class() == "Toplevel" && top.winfo("viewable") == 1 && find_widgets(top, "Button").size() == 2) {
          std::this_thread::sleep_for(std::chrono::milliseconds(250));  // the press has been let go
          press(top, "<Return>");
          return true;
        }
      }
      return false;
    });

    // The hand rests over the button a moment before it presses.
    std::vector<std::string> hand = {"mousemove", std::to_string(button.winfo("rootx") + 40),
                                     std::to_string(button.winfo("rooty") + 40), "sleep", "0.3"};
    hand.insert(hand.end(), c.hand.begin(), c.hand.end());
    const auto pointer = x_input(hand);
    if (!pointer) GTEST_SKIP() << "xdotool is not available";

    // A dialog that never answers is closed, so that the test ends.
    const std::string guard = tk.after(8000, [&root] {
      for (const tk::Widget& top : root.children())
        if (top.widget_class() == "Toplevel") top.destroy();
    });
    EXPECT_TRUE(test::handle_events_until(tk, [&] { return opened; }));
    tk.after_cancel(guard);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(answer, std::optional<bool>(true));
  }
}

}  // namespace
}  // namespace pinemoth::app

namespace pinemoth::app {
namespace {

// The notice of a failed start is the root window itself: English, the error's text as passed, and
// closed by its button (or Return) like any notice.
TEST(StartFailure, TheWindowShowsTheErrorAndClosesOnItsButton) {
  for (const char* way : {"button", "<Return>"}) {
    SCOPED_TRACE(way);
    tk::Interp tk;
    const tk::Widget root = tk::Widget::root(tk);
    std::string title, message, button;
    test::poll_until(tk, 20, [&] {
      const auto buttons = find_widgets(root, "Button");
      if (buttons.empty() || root.winfo("viewable") != 1) return false;
      title = tk.eval({"wm", "title", "."});
      message = find_widgets(root, "Message").at(0).cget("-text");
      button = buttons.at(0).cget("-text");
      if (std::string(way) == "button") buttons.at(0).call({"invoke"});
      else press(root, way);
      return true;
    });
    show_start_failure(tk, start_failure_text("/home/u/PinemothFree/config/free_browser.json: no JSON"));
    EXPECT_FALSE(tk.window_exists("."));
    EXPECT_EQ(title, "Pinemoth Free");
    EXPECT_EQ(message, "Pinemoth Free could not start.\n\n/home/u/PinemothFree/config/free_browser.json: no JSON");
    EXPECT_EQ(button, "OK");
  }
}

}  // namespace
}  // namespace pinemoth::app
