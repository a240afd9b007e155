#include <optional>

#include "app/account_dialog.hpp"
#include "app/account_rules.hpp"
#include "app/free_app.hpp"
#include "free_core/config_loader.hpp"

namespace pinemoth::app {
namespace {

// The position of the first selected row; none when nothing is selected.
std::optional<std::size_t> first_selected_position(const tk::Widget& tree) {
  const std::vector<tk::Value> selection = tree.call({"selection"}).items();
  if (selection.empty()) return std::nullopt;
  return account_position(selection.front().str());
}

}  // namespace

void FreeApp::show_accounts() {
  _clear();
  const tk::Widget page = _scrollable_page(12);
  const bool right_to_left = rtl();
  const std::string anchor = right_to_left ? "e" : "w";
  const std::string side = right_to_left ? "right" : "left";

  _page_heading(page, "حساب\u200Cهای اینستاگرام");
  page.create("ttk::label", {"-text", tr("مدیریت حساب\u200Cهای جمع\u200Cآوری نسخه رایگان (فقط فید ریلز)."), "-style",
                             "Muted.TLabel", "-anchor", anchor})
      .pack({"-anchor", anchor, "-fill", "x", "-pady", tk::Value({0, 10})});

  const tk::Widget box = page.create("ttk::labelframe", {"-text", tr("Instagram Accounts"), "-padding", 10});
  box.pack({"-fill", "both", "-expand", true, "-pady", tk::Value({4, 8})});

  const tk::Widget actions = box.create("ttk::frame");
  actions.pack({"-fill", "x", "-pady", tk::Value({0, 8})});
  add_account_btn = actions.create("ttk::button", {"-text", tr("+ افزودن حساب اینستاگرام"), "-command",
                                                   tk::callback([this] { _add_account(); }), "-style",
                                                   "Primary.TButton"});
  add_account_btn.pack({"-side", side, "-padx", 4});
  actions.create("ttk::button", {"-text", tr("ویرایش حساب انتخاب\u200Cشده"), "-command",
                                 tk::callback([this] { _edit_account(); })})
      .pack({"-side", side, "-padx", 4});
  actions.create("ttk::button", {"-text", tr("حذف حساب انتخاب\u200Cشده"), "-command",
                                 tk::callback([this] { _remove_account(); })})
      .pack({"-side", side, "-padx", 4});
  actions.create("ttk::button", {"-text", tr("باز کردن کروم و اتصال حساب اینستاگرام"), "-command",
                                 tk::callback([this] { _connect_instagram(); }), "-style", "Primary.TButton"})
      .pack({"-side", side, "-padx", 4});

  std::vector<std::string> column_ids;
  for (const AccountColumn& column : ACCOUNT_COLUMNS) column_ids.emplace_back(column.id);
  account_tree = box.create("ttk::treeview", {"-columns", tk::Value::list(column_ids), "-show", "headings",
                                              "-height", 12});
  for (const AccountColumn& column : ACCOUNT_COLUMNS) {
    account_tree.call({"heading", column.id, "-text", tr(column.heading_key)});
    account_tree.call({"column", column.id, "-width", column.width, "-anchor", "center"});
  }
  account_tree.pack({"-fill", "both", "-expand", true});

  box.create("ttk::label", {"-text", tr("Free edition uses a dedicated Chrome profile and Reels Feed collection only."),
                            "-style", "Muted.TLabel", "-anchor", anchor, "-justify",
                            right_to_left ? "right" : "left"})
      .pack({"-fill", "x", "-pady", tk::Value({8, 0})});

  _refresh_accounts();
}

void FreeApp::_refresh_accounts() {
  account_tree.call({"delete", account_tree.call({"children", ""})});
  const common::Json browser = store->browser();
  const common::Json accounts = account_list(store->collectors());
  for (const AccountRow& row : account_rows(accounts, browser, lang))
    account_tree.call({"insert", "", "end", "-id", row.id, "-values", tk::Value::list(row.values)});
  add_account_btn.configure({"-state", can_add_account(accounts) ? "normal" : "disabled"});
}

void FreeApp::_add_account() {
  if (!can_add_account(account_list(store->collectors()))) {
    add_account_btn.configure({"-state", "disabled"});
    return;
  }
  AccountDialog dialog(*this);
  dialog.wait_window();
  if (dialog.result.is_null()) return;
  const std::optional<common::Json> added = with_added_account(account_list(store->collectors()), dialog.result);
  if (added) store->save(free_core::COLLECTORS_FILE, collectors_file_content(*added));
  _refresh_accounts();
}

void FreeApp::_edit_account() {
  const std::optional<std::size_t> position = first_selected_position(account_tree);
  if (!position) return;
  const common::Json accounts = account_list(store->collectors());
  AccountDialog dialog(*this, accounts.at(*position));
  dialog.wait_window();
  if (dialog.result.is_null()) return;
  store->save(free_core::COLLECTORS_FILE,
              collectors_file_content(with_replaced_account(accounts, *position, dialog.result)));
  _refresh_accounts();
}

void FreeApp::_remove_account() {
  const std::optional<std::size_t> position = first_selected_position(account_tree);
  if (!position) return;
  store->save(free_core::COLLECTORS_FILE,
              collectors_file_content(without_account(account_list(store->collectors()), *position)));
  _refresh_accounts();
}

}  // namespace pinemoth::app
