#pragma once
// Helpers of the page tests: acting on a modal window from a timer while the code under test
// waits for it, and reading what a page shows.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tk/widget.hpp"
#include "window_fixture.hpp"

namespace pinemoth::app::test {

// Runs `act` on the first top-level child of `parent` as soon as one is shown (polled from a timer),
// once. `done` tells afterwards whether it ran. A shown window, because Tk's file dialog stays
// (withdrawn) between uses.
inline std::shared_ptr<bool> on_next_toplevel(tk::Interp& tk, const std::string& parent,
                                              std::function<void(const tk::Widget&)> act) {
  auto done = std::make_shared<bool>(false);
  poll_until(tk, 20, [&tk, parent, act, done] {
    if (!tk.window_exists(parent)) return false;
    for (const tk::Widget& child : tk::Widget(tk, parent).children()) {
      // By being its own top level: Tk's file dialog has a class of its own.
      const bool top_level = tk.eval({"winfo", "toplevel", child.path()}) == child.path();
      if (!top_level || child.winfo("viewable") == 0) continue;
      *done = true;
      act(child);
      return true;
    }
    return false;
  });
  return done;
}

inline tk::Widget button_with_text(const tk::Widget& top, const std::string& text, const std::string& kind = "TButton") {
  for (const tk::Widget& button : find_widgets(top, kind))
    if (button.cget("-text") == text) return button;
  throw std::runtime_error("no button " + text + " in " + top.path());
}

// The texts of an account dialog's two fields, typed into them.
inline void type_account(const tk::Widget& dialog, const std::string& username, const std::string& limit) {
  const std::vector<tk::Widget> entries = find_widgets(dialog, "TEntry");
  dialog.interp().set_var(entries.at(0).cget("-textvariable"), username);
  dialog.interp().set_var(entries.at(1).cget("-textvariable"), limit);
}

// Records the message of a warning dialog and closes it with its OK button.
inline void read_and_dismiss(const tk::Widget& warning, std::string& message) {
  const std::vector<tk::Widget> messages = find_widgets(warning, "Message");
  message = messages.empty() ? "" : messages.front().cget("-text");
  const std::vector<tk::Widget> buttons = find_widgets(warning, "Button");
  if (buttons.empty())
    warning.destroy();
  else
    buttons.back().call({"invoke"});
}

}  // namespace pinemoth::app::test
