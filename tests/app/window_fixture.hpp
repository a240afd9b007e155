#pragma once
// A main window of a test's own: the program folder of the built executables (with its default
// settings and assets) and a per-user folder in a fresh temporary folder. Needs a display.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/app_free.hpp"
#include "app/free_app.hpp"
#include "i18n/language_file.hpp"
#include "support/eventually.hpp"
#include "support/temp_dir.hpp"
#include "tk/widget.hpp"

namespace pinemoth::app::test {

inline AppFolders folders_in(const std::filesystem::path& base, const std::filesystem::path& root = ROOT()) {
  const std::filesystem::path data = base / "PinemothFree";
  return AppFolders{root, base, data, data / "config", data / "data" / "free_reels.db"};
}

// The folders of a window that starts in `language`: its interface settings file already says so.
inline AppFolders folders_for_language(const std::filesystem::path& base, const std::string& language) {
  const AppFolders folders = folders_in(base);
  std::filesystem::create_directories(folders.config);
  i18n::save_language(folders.config / "ui_settings.json", language);
  return folders;
}

// Every widget below `from` (itself included) whose class is `widget_class`, in creation order.
inline std::vector<tk::Widget> find_widgets(const tk::Widget& from, const std::string& widget_class) {
  std::vector<tk::Widget> found;
  std::function<void(const tk::Widget&)> walk = [&](const tk::Widget& widget) {
    if (widget.widget_class() == widget_class) found.push_back(widget);
    for (const tk::Widget& child : widget.children()) walk(child);
  };
  walk(from);
  return found;
}

// Gives `widget` the keyboard focus and waits until the window system has moved it there, so that a
// key event generated next reaches it even on a busy machine (the focus change arrives as an X event).
inline void give_focus(const tk::Widget& widget) {
  tk::Interp& tk = widget.interp();
  for (int attempt = 0; attempt < 200; ++attempt) {
    tk.call({"focus", "-force", widget.path()});
    tk.update();
    const std::string focused = tk.eval({"focus"});
    if (focused == widget.path() || focused.rfind(widget.path() + ".", 0) == 0) return;
    tk.call({"after", 10});
  }
}

// Closes the window as its close button does: runs the window's WM_DELETE_WINDOW handler.
inline void request_close(const tk::Widget& window) {
  tk::Interp& tk = window.interp();
  tk.eval({tk.eval({"wm", "protocol", window.path(), "WM_DELETE_WINDOW"})});
}

// The photo images that the program made (Tk's own dialog icons left out).
inline std::vector<std::string> photo_images(tk::Interp& tk) {
  std::vector<std::string> photos;
  for (const tk::Value& name : tk.call({"image", "names"}).items()) {
    if (name.str().rfind("::tk::", 0) == 0) continue;
    if (tk.eval({"image", "type", name}) == "photo") photos.push_back(name.str());
  }
  return photos;
}

// The text of every widget of that class below `from`, in creation order.
inline std::vector<std::string> texts_of(const tk::Widget& from, const std::string& widget_class) {
  std::vector<std::string> texts;
  for (const tk::Widget& widget : find_widgets(from, widget_class)) texts.push_back(widget.cget("-text"));
  return texts;
}

// The options that a packed widget was packed with ("-side" -> "left", ...).
inline std::map<std::string, std::string> pack_info(const tk::Widget& widget) {
  const auto items = widget.interp().call({"pack", "info", widget.path()}).items();
  std::map<std::string, std::string> info;
  for (std::size_t i = 0; i + 1 < items.size(); i += 2) info[items[i].str()] = items[i + 1].str();
  return info;
}

// Handles the interpreter's events, as its event loop would, until `done` holds; false when `limit`
// passes first.
inline bool handle_events_until(tk::Interp& tk, const std::function<bool()>& done,
                                std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  return pinemoth::test::eventually([&] {
    while (!done() && tk.do_one_event(false)) {
    }
    return done();
  }, limit);
}

// Runs `step` from a timer every `delay_ms` until it returns true. Each timer holds a copy of the
// step, so nothing is left holding itself once the polling ends.
inline void poll_until(tk::Interp& tk, int delay_ms, std::function<bool()> step) {
  tk.after(delay_ms, [&tk, delay_ms, step = std::move(step)] {
    if (!step()) poll_until(tk, delay_ms, step);
  });
}

// Waits from a timer for the next top-level window below the root, records its message and title,
// then acts on it: `act` (say, invoking a button or pressing a key), or destroys it without one.
struct DialogAnswer {
  std::string message;
  std::string title;
  bool seen = false;
};
using DialogAction = std::function<void(const tk::Widget& dialog)>;
inline std::shared_ptr<DialogAnswer> act_on_next_dialog(tk::Interp& tk, DialogAction act, int delay_ms = 30) {
  auto answer = std::make_shared<DialogAnswer>();
  poll_until(tk, delay_ms, [&tk, answer, act] {
    for (const tk::Widget& top : tk::Widget::root(tk).children()) {
      if (top.widget_class() != "Toplevel") continue;
      answer->seen = true;
      answer->title = tk.eval({"wm", "title", top.path()});
      const auto messages = find_widgets(top, "Message");
      if (!messages.empty()) answer->message = messages.front().cget("-text");
      if (act) act(top);
      if (top.exists()) top.destroy();
      return true;
    }
    return false;
  });
  return answer;
}

// Invokes the dialog's button of that text; an empty text closes it as the window manager would.
inline std::shared_ptr<DialogAnswer> answer_next_dialog(tk::Interp& tk, const std::string& button_text = "") {
  return act_on_next_dialog(tk, [button_text](const tk::Widget& dialog) {
    if (button_text.empty()) return;
    for (const tk::Widget& button : find_widgets(dialog, "Button")) {
      if (button.cget("-text") == button_text) {
        button.call({"invoke"});
        return;
      }
    }
  });
}

}  // namespace pinemoth::app::test
