#include "app/ui_dialogs.hpp"

#include <algorithm>
#include <memory>

#include "app/free_app.hpp"
#include "app/wrapped_text.hpp"
#include "app/layout_scale.hpp"
#include "i18n/languages.hpp"
#include "i18n/translate.hpp"
#include "platform/interface_font.hpp"
#include "platform/text_drawing.hpp"

namespace pinemoth::app {
namespace {

constexpr const char* fallback_font = "Segoe UI";

long long centred_offset(long long outer, long long inner) { return std::max(0LL, (outer - inner) / 2); }

}  // namespace

DialogGeometry dialog_geometry(long long requested_width, long long requested_height, long long parent_x,
                               long long parent_y, long long parent_width, long long parent_height, double factor) {
  DialogGeometry geometry{};
  geometry.width = std::max(scaled_size(360, factor), std::min(scaled_size(520, factor), requested_width));
  geometry.height = requested_height;
  // Floor division, as a negative difference must give 0 and a positive one its lower half.
  geometry.x = parent_x + centred_offset(parent_width, geometry.width);
  geometry.y = parent_y + centred_offset(parent_height, geometry.height);
  return geometry;
}

std::string geometry_text(const DialogGeometry& g) {
  return std::to_string(g.width) + "x" + std::to_string(g.height) + "+" + std::to_string(g.x) + "+" +
         std::to_string(g.y);
}

namespace {

// The dialog's content inside `dialog` (a toplevel, or the root window itself): the message, the
// buttons and the keys; `confirmed` holds the answer once the window is gone.
void build_dialog_body(const tk::Widget& dialog, const std::string& message, const std::string& language,
                       bool confirm, const std::string& family, const std::shared_ptr<bool>& confirmed) {
  tk::Interp& tk = dialog.interp();
  const bool rtl = i18n::is_right_to_left(language);
  const std::string side = rtl ? "right" : "left";
  const std::string anchor = rtl ? "e" : "w";

  const tk::Widget body = dialog.create("frame", {"-background", "#ffffff", "-padx", px(dialog, 22), "-pady", px(dialog, 18)});
  body.pack({"-fill", "both", "-expand", true});
  const tk::Widget text = body.create(
      "message", {"-background", "#ffffff", "-foreground", "#17324d", "-font",
                  tk::Value({family, 10}), "-justify", rtl ? "right" : "left", "-anchor", anchor, "-relief", "flat",
                  "-borderwidth", 0, "-highlightthickness", 0});
  set_wrapped_text(text, message, language, px(dialog, 440), "-width");
  text.pack({"-fill", "x", "-pady", px(dialog, 0, 16), "-anchor", anchor});

  // Shared with the handlers, which may run after this frame's locals have been unwound by an error.
  auto finish = [&tk, dialog, confirmed](bool value) {
    *confirmed = value;
    try {
      tk.call({"grab", "release", dialog.path()});
    } catch (const tk::TclError&) {
    }
    dialog.destroy();
  };

  const tk::Widget row = body.create("frame", {"-background", "#ffffff"});
  row.pack({"-anchor", anchor});
  if (confirm) {
    const tk::Widget cancel = row.create(
        "button", {"-text", i18n::translate("Cancel", language), "-background", "#edf4f8", "-foreground", "#17324d",
                   "-relief", "flat", "-padx", px(dialog, 18), "-pady", px(dialog, 7), "-font", tk::Value({family, 9, "normal"}),
                   "-command", tk::callback([finish] { finish(false); })});
    cancel.pack({"-side", side, "-padx", px(dialog, 0, 8)});
  }
  const tk::Widget ok = row.create(
      "button", {"-text", i18n::translate("تأیید", language), "-background", "#0099ff", "-foreground", "#ffffff",
                 "-activebackground", "#0085df", "-activeforeground", "#ffffff", "-relief", "flat", "-padx", px(dialog, 22),
                 "-pady", px(dialog, 7), "-font", tk::Value({family, 9, "bold"}),
                 "-command", tk::callback([finish, confirm] { finish(confirm); })});
  ok.pack({"-side", side});

  dialog.bind("<Return>", [finish, confirm](const tk::Event&) {
    finish(confirm);
    return tk::Propagation::proceed;
  });
  dialog.bind("<Escape>", [finish](const tk::Event&) {
    finish(false);
    return tk::Propagation::proceed;
  });
}

// Waits until the dialog is on screen, takes the grab and the focus, and waits for its end.
// The grab and the focus wait until the dialog is on screen: a grab on a window that is not yet
// viewable fails while a mouse button is still held (the second press of a quick double-click),
// and a focus given before that does not reach the keys. The event loop runs meanwhile, and a
// dialog destroyed before it shows ends the wait.
void run_dialog(const tk::Widget& dialog) {
  tk::Interp& tk = dialog.interp();
  try {
    tk.call({"tkwait", "visibility", dialog.path()});
  } catch (const tk::TclError&) {
  }
  if (!dialog.exists()) return;
  try {
    tk.call({"grab", "set", dialog.path()});
  } catch (const tk::TclError&) {
    // Another application holds a global grab: the dialog still answers, only without keeping
    // the mouse from the other windows.
  }
  // The keys answer at once, without a click into the dialog first.
  tk.call({"focus", dialog.path()});
  dialog.wait_window();
}

}  // namespace

std::optional<bool> show_localized_dialog(const tk::Widget& parent, const std::string& message,
                                          const std::string& language, const std::string& title, bool confirm,
                                          const std::string& ui_font) {
  tk::Interp& tk = parent.interp();
  const std::string family = ui_font.empty() ? platform::interface_font_family(fallback_font) : ui_font;

  const tk::Widget dialog = parent.create("toplevel");
  // The window manager draws the title and orders and shapes it itself: it gets the reading order.
  tk.call({"wm", "title", dialog.path(), i18n::translate(title, language, i18n::ApplyBidi::no)});
  tk.call({"wm", "transient", dialog.path(), parent.path()});
  tk.call({"wm", "resizable", dialog.path(), false, false});
  dialog.configure({"-background", "#ffffff"});

  auto confirmed = std::make_shared<bool>(false);
  build_dialog_body(dialog, message, language, confirm, family, confirmed);

  tk.call({"update", "idletasks"});
  const long long requested_width = dialog.winfo("reqwidth");
  const long long requested_height = dialog.winfo("reqheight");
  tk.update_idletasks();
  const DialogGeometry geometry =
      dialog_geometry(requested_width, requested_height, parent.winfo("rootx"), parent.winfo("rooty"),
                      parent.winfo("width"), parent.winfo("height"), tk.layout_factor());
  tk.call({"wm", "geometry", dialog.path(), geometry_text(geometry)});

  run_dialog(dialog);
  if (confirm) return *confirmed;
  return std::nullopt;
}

void show_start_failure(tk::Interp& tk, const std::string& message) {
  const tk::Widget window = tk::Widget::root(tk);
  read_layout_factor(tk);
  tk.call({"wm", "title", window.path(), "Pinemoth Free"});
  tk.call({"wm", "resizable", window.path(), false, false});
  window.configure({"-background", "#ffffff"});
  build_dialog_body(window, message, "en", false, platform::interface_font_family(fallback_font),
                    std::make_shared<bool>(false));
  tk.update_idletasks();
  const DialogGeometry geometry = dialog_geometry(window.winfo("reqwidth"), window.winfo("reqheight"), 0, 0,
                                                  window.winfo("screenwidth"), window.winfo("screenheight"),
                                                  tk.layout_factor());
  tk.call({"wm", "geometry", window.path(), geometry_text(geometry)});
  run_dialog(window);
}

std::optional<bool> show_localized_dialog(const FreeApp& parent, const std::string& message,
                                          const std::string& language, const std::string& title, bool confirm) {
  return show_localized_dialog(static_cast<const tk::Widget&>(parent), message, language, title, confirm,
                               parent.ui_font);
}

void show_localized_warning(const tk::Widget& parent, const std::string& message, const std::string& language,
                            const std::string& title) {
  show_localized_dialog(parent, message, language, title, false);
}

void show_localized_warning(const FreeApp& parent, const std::string& message, const std::string& language,
                            const std::string& title) {
  show_localized_dialog(parent, message, language, title, false);
}

std::string file_dialog_text(const std::string& key, const std::string& language) {
  return i18n::translate(key, language, platform::file_dialogs_order_text() ? i18n::ApplyBidi::no : i18n::ApplyBidi::yes);
}

}  // namespace pinemoth::app
