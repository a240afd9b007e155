/*
 * Draws the accounts page and carries out its add, edit and remove actions on the stored list.
 * show() builds the widgets and leaves the table and the add button on the app object, where
 * refresh() and the actions find them again. The actions read the list from the store, save the
 * changed list and call refresh(), so the table is redrawn from the store and not patched row by
 * row.
 */
#include "app/accounts_page.hpp"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/account_dialog.hpp"
#include "app/account_rules.hpp"
#include "app/button_fitting.hpp"
#include "app/free_app.hpp"
#include "app/layout_scale.hpp"
#include "free_core/config_loader.hpp"
#include "i18n/translate.hpp"

namespace pinemoth::app {
namespace {

// The position of the first selected row; none when nothing is selected.
std::optional<std::size_t> first_selected_position(const tk::Widget& tree) {
  // The tree's item identifiers are the ones refresh() inserted, so the text "0" turns back into
  // position 0 of the stored list.
  const std::vector<tk::Value> selection = tree.call({"selection"}).items();
  if (selection.empty()) return std::nullopt;
  return account_position(selection.front().str());
}

}  // namespace

void AccountsPage::show() {
  FreeApp& app = window_;
  app.shell().clear();
  const tk::Widget page = app.shell().scrollable_page(12);
  const auto tr = [&app](const std::string& key) { return app.tr(key); };
  const bool right_to_left = app.rtl();
  // Packing from the right in a right-to-left language puts the first action rightmost, so the
  // buttons follow the reading direction.
  const std::string anchor = right_to_left ? "e" : "w";
  const std::string side = right_to_left ? "right" : "left";

  app.shell().page_heading(page, "حساب\u200Cهای اینستاگرام");
  page.create("ttk::label", {"-text", tr("مدیریت حساب\u200Cهای جمع\u200Cآوری نسخه رایگان (فقط فید ریلز)."), "-style",
                             "Muted.TLabel", "-anchor", anchor})
      .pack({"-anchor", anchor, "-fill", "x", "-pady", px(app, 0, 10)});

  const tk::Widget box = page.create("ttk::labelframe", {"-text", tr("Instagram Accounts"), "-padding", px(app, 10)});
  box.pack({"-fill", "both", "-expand", true, "-pady", px(app, 4, 8)});

  const tk::Widget actions = box.create("ttk::frame");
  actions.pack({"-fill", "x", "-pady", px(app, 0, 8)});
  // Four buttons side by side: their texts are broken into lines when together they are too wide.
  const auto action = [&](const char* key, std::function<void()> command, const char* style) {
    const tk::Widget button =
        actions.create("ttk::button", {"-text", tr(key), "-command", tk::callback(std::move(command)), "-style", style});
    button.pack({"-side", side, "-padx", px(app, 4)});
    // The button shows the text from tr(), while the pair carries the same text without bidi
    // applied, for keep_button_row_fitted() below.
    return std::pair<tk::Widget, std::string>(button, i18n::translate(key, app.lang, i18n::ApplyBidi::no));
  };
  // A braced list is evaluated left to right, so the buttons are created and packed in the order
  // written here. The add button must stay first, as front() is what becomes add_account_btn.
  const std::vector<std::pair<tk::Widget, std::string>> action_buttons = {
      action("+ افزودن حساب اینستاگرام", [this] { add_account(); }, "Primary.TButton"),
      action("ویرایش حساب انتخاب\u200Cشده", [this] { edit_selected(); }, "TButton"),
      action("حذف حساب انتخاب\u200Cشده", [this] { remove_selected(); }, "TButton"),
      action("باز کردن کروم و اتصال حساب اینستاگرام", [&app] { app.instagram_connect().connect(); },
             "Primary.TButton"),
  };
  app.add_account_btn = action_buttons.front().first;
  keep_button_row_fitted(actions, action_buttons, app.lang);

  // The identifiers come in ACCOUNT_COLUMNS order, and Tk assigns a row's values by position, so
  // account_rows() must give its five texts in that same order. Showing "headings" alone hides
  // Tk's built-in tree column.
  std::vector<std::string> column_ids;
  for (const AccountColumn& column : ACCOUNT_COLUMNS) column_ids.emplace_back(column.id);
  const tk::Widget tree = box.create("ttk::treeview", {"-columns", tk::Value::list(column_ids), "-show",
                                                       "headings", "-height", 12});
  app.account_tree = tree;
  for (const AccountColumn& column : ACCOUNT_COLUMNS) {
    tree.call({"heading", column.id, "-text", tr(column.heading_key)});
    tree.call({"column", column.id, "-width", px(app, column.width), "-anchor", "center"});
  }
  tree.pack({"-fill", "both", "-expand", true});

  box.create("ttk::label", {"-text", tr("Free edition uses a dedicated Chrome profile and Reels Feed collection only."),
                            "-style", "Muted.TLabel", "-anchor", anchor, "-justify",
                            right_to_left ? "right" : "left"})
      .pack({"-fill", "x", "-pady", px(app, 8, 0)});

  // Comes last because refresh() works on account_tree and add_account_btn, which must both be
  // assigned by then.
  refresh();
}

void AccountsPage::refresh() {
  FreeApp& app = window_;
  // The old rows must go first: identifiers are positions and start at "0" on each refresh, and Tk
  // refuses to insert an identifier that still exists.
  app.account_tree.call({"delete", app.account_tree.call({"children", ""})});
  const common::Json browser = app.store->browser();
  const common::Json accounts = account_list(app.store->collectors());
  for (const AccountRow& row : account_rows(accounts, browser, app.lang))
    app.account_tree.call({"insert", "", "end", "-id", row.id, "-values", tk::Value::list(row.values)});
  app.add_account_btn.configure({"-state", can_add_account(accounts) ? "normal" : "disabled"});
}

void AccountsPage::add_account() {
  FreeApp& app = window_;
  // Checked again at the click, since the list may have filled up after the last refresh. The
  // button is then turned off and no dialog opens.
  if (!can_add_account(account_list(app.store->collectors()))) {
    app.add_account_btn.configure({"-state", "disabled"});
    return;
  }
  AccountDialog dialog(app);
  dialog.wait_window();
  if (dialog.result.is_null()) return;
  // The list is read a second time because events went on being handled while the dialog was open.
  // If it has become full, nothing is saved and refresh() shows what is stored now.
  const std::optional<common::Json> added =
      with_added_account(account_list(app.store->collectors()), dialog.result);
  if (added) app.store->save(free_core::COLLECTORS_FILE, collectors_file_content(*added));
  refresh();
}

void AccountsPage::edit_selected() {
  FreeApp& app = window_;
  const std::optional<std::size_t> position = first_selected_position(app.account_tree);
  if (!position) return;
  const common::Json accounts = account_list(app.store->collectors());
  // at() checks the range, so a row whose entry has since gone from the list throws here, before a
  // window opens.
  AccountDialog dialog(app, accounts.at(*position));
  dialog.wait_window();
  if (dialog.result.is_null()) return;
  app.store->save(free_core::COLLECTORS_FILE,
                  collectors_file_content(with_replaced_account(accounts, *position, dialog.result)));
  refresh();
}

void AccountsPage::remove_selected() {
  FreeApp& app = window_;
  const std::optional<std::size_t> position = first_selected_position(app.account_tree);
  if (!position) return;
  // The new list is built before save() is entered, so a position beyond the list throws without
  // writing anything. Later entries move up by one, and refresh() renumbers the rows to match:
  // with entry 0 removed, the former "1" becomes "0".
  app.store->save(free_core::COLLECTORS_FILE,
                  collectors_file_content(without_account(account_list(app.store->collectors()), *position)));
  refresh();
}

}  // namespace pinemoth::app
