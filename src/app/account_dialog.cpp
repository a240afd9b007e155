/*
 * Builds the modal account window and turns what is typed there into a validated result. The
 * constructor lays out two entries tied to the username and limit variables, takes the input grab
 * and wires up Save, Cancel and Return. Save and Return both run _save(), which either warns and
 * leaves the window open or stores the result and destroys the window.
 */
#include "app/account_dialog.hpp"

#include "app/account_rules.hpp"
#include "app/free_app.hpp"
#include "app/ui_dialogs.hpp"
#include "app/layout_scale.hpp"
#include "free_core/account_validation.hpp"
#include "i18n/translate.hpp"

namespace pinemoth::app {
namespace {

// Puts the cell in front of a shared placement, so the labels and the entries keep one option list
// each: at_cell(1, 0, label_place) gives -row 1 -column 0 followed by label_place's own -sticky,
// -padx and -pady.
tk::Options at_cell(int row, int column, const tk::Options& placement) {
  tk::Options options = {"-row", row, "-column", column};
  options.insert(options.end(), placement.begin(), placement.end());
  return options;
}

}  // namespace

AccountDialog::AccountDialog(FreeApp& parent, const common::Json& existing)
    : tk::Widget(parent.create("toplevel")), language_(parent.lang.empty() ? "en" : parent.lang) {
  tk::Interp& tcl = interp();
  const AccountFields fields = account_dialog_fields(existing);

  // The window system gets the title as it is: it shapes and orders text itself.
  tcl.call({"wm", "title", path(), i18n::translate("Instagram Account", language_, i18n::ApplyBidi::no)});
  tcl.call({"wm", "resizable", path(), false, false});
  tcl.call({"wm", "transient", path(), parent.path()});
  // The grab keeps clicks and keys from reaching the main window while the dialog is open. Tk
  // drops it when the window is destroyed.
  tcl.call({"grab", "set", path()});

  const tk::Widget body = create("ttk::frame", {"-padding", px(*this, 16)});
  body.pack({"-fill", "both", "-expand", true});

  // Filled before the entries are created, so these open with the stored or default texts. Typing
  // writes back to the same variables, which _save() reads.
  username = tk::StringVar(tcl, fields.username);
  limit = tk::StringVar(tcl, fields.limit);

  const auto tr = [this](const char* key) { return i18n::translate(key, language_); };
  const tk::Options label_place = {"-sticky", "e", "-padx", px(*this, 0, 8), "-pady", px(*this, 6)};
  const tk::Options entry_place = {"-sticky", "ew", "-pady", px(*this, 6)};

  body.create("ttk::label", {"-text", tr("Instagram username")})
      .grid(at_cell(0, 0, label_place));
  body.create("ttk::entry", {"-textvariable", username, "-width", 32})
      .grid(at_cell(0, 1, entry_place));
  body.create("ttk::label", {"-text", tr("Max Reels")}).grid(at_cell(1, 0, label_place));
  body.create("ttk::entry", {"-textvariable", limit, "-width", 32})
      .grid(at_cell(1, 1, entry_place));
  body.create("ttk::label", {"-text", tr("Collection method: Reels Feed")})
      .grid({"-row", 2, "-column", 0, "-columnspan", 2, "-sticky", "w", "-pady", px(*this, 6, 10)});

  const tk::Widget buttons = body.create("ttk::frame");
  buttons.grid({"-row", 3, "-column", 0, "-columnspan", 2, "-sticky", "ew"});
  // Cancel needs only the window, so it holds a plain widget handle. It leaves `result` null,
  // which the caller takes as nothing to save.
  const tk::Widget self = *this;
  buttons.create("ttk::button", {"-text", tr("Cancel"), "-command", tk::callback([self] { self.destroy(); })})
      .pack({"-side", "right", "-padx", px(*this, 4)});
  buttons.create("ttk::button", {"-text", tr("Save"), "-command", tk::callback([this] { _save(); })})
      .pack({"-side", "right"});

  // Bound on the window itself: its tag is on every widget inside it, so Return saves wherever
  // the focus is.
  bind("<Return>", [this](const tk::Event&) {
    _save();
    return tk::Propagation::proceed;
  });
}

void AccountDialog::_save() {
  // `value` has two meanings: the finished entry when `ok` is true, otherwise an error code string
  // that account_warning_key() maps to a message.
  const auto [ok, value] = free_core::validate_instagram_account(username.get(), limit.get());
  if (!ok) {
    show_localized_warning(static_cast<const tk::Widget&>(*this),
                           i18n::translate(account_warning_key(value.get<std::string>()), language_, i18n::ApplyBidi::no),
                           language_);
    return;
  }
  // Set before destroy(), because the end of the window ends the caller's wait_window(), and the
  // caller then reads `result`.
  result = value;
  destroy();
}

}  // namespace pinemoth::app
