#pragma once
// The accounts page: the table of the stored Instagram account (the Free edition keeps one), its
// add, edit and delete buttons, and the button that opens the dedicated Chrome on Instagram.
namespace pinemoth::app {

class FreeApp;

class AccountsPage {
 public:
  explicit AccountsPage(FreeApp& window) : window_(window) {}
  AccountsPage(const AccountsPage&) = delete;
  AccountsPage& operator=(const AccountsPage&) = delete;

  // Clears the content area and builds the page; the window's add_account_btn and account_tree
  // become its add button and its table.
  void show();
  // Refills the table from the store and enables the add button only while no account is stored.
  void refresh();
  // The commands of the page's buttons: each opens the account dialog (add, edit) or changes the
  // stored list (delete) and refreshes the table; edit and delete act on the first selected row.
  void add_account();
  void edit_selected();
  void remove_selected();

 private:
  FreeApp& window_;
};

}  // namespace pinemoth::app
