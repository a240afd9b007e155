#pragma once
// The application's one message box: a modal window with a message, a translated title and one or
// two translated buttons, right to left for Persian and Arabic. Built from classic Tk widgets, so
// the themed styles do not reach it. GUI thread only; each call blocks (running the event loop)
// until its dialog is gone.
#include <optional>
#include <string>

#include "tk/interp.hpp"
#include "tk/widget.hpp"

namespace pinemoth::app {

class FreeApp;

// The message is logical text: the dialog breaks it into lines and prepares it for display, so callers
// pass it unprepared. `title` is a catalog key.
// With `confirm`: true for the OK button or Return, false for any other way of closing; without
// it: nothing, however the dialog was closed. `ui_font` is the family of the parent's interface
// font, "Segoe UI" (or the family in its place) when empty.
std::optional<bool> show_localized_dialog(const tk::Widget& parent, const std::string& message,
                                          const std::string& language = "en", const std::string& title = "هشدار",
                                          bool confirm = false, const std::string& ui_font = "");
// The main window as parent: its own `ui_font`.
std::optional<bool> show_localized_dialog(const FreeApp& parent, const std::string& message,
                                          const std::string& language = "en", const std::string& title = "هشدار",
                                          bool confirm = false);

void show_localized_warning(const tk::Widget& parent, const std::string& message, const std::string& language = "en",
                            const std::string& title = "هشدار");
void show_localized_warning(const FreeApp& parent, const std::string& message, const std::string& language = "en",
                            const std::string& title = "هشدار");

// The program could not start: the main window is the notice itself, in English (the interface
// language may be what failed), centred on the screen; returns once it is closed.
void show_start_failure(tk::Interp& tk, const std::string& message);

// The catalog text of `key` for a file dialog's file types: prepared for display where Tk draws the
// dialog, in logical order where the system's own dialog shows it.
std::string file_dialog_text(const std::string& key, const std::string& language);

// The dialog's size and place: its requested width limited to 360..520, its requested height, and
// centred on the parent but never left of or above the parent's corner.
struct DialogGeometry {
  long long width, height, x, y;
};
DialogGeometry dialog_geometry(long long requested_width, long long requested_height, long long parent_x,
                               long long parent_y, long long parent_width, long long parent_height,
                               double factor = 1.0);  // the layout factor (app/layout_scale.hpp)
std::string geometry_text(const DialogGeometry& geometry);

}  // namespace pinemoth::app
