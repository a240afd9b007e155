/*
 * Drives the accounts page of a real FreeApp over a temporary data folder, and the account dialog
 * both through the page and on its own. A test writes accounts to free_collectors.json, shows the
 * page, presses a button or calls a page method, then compares the file on disk with the table
 * rows. Adding and editing wait inside the call until the dialog is gone, so the handler that
 * answers it must be registered with on_next_toplevel before that call. The second fixture builds
 * on the first and runs the dialog's save step directly, answering its warning in the same way.
 */
#include <gtest/gtest.h>

#include "app/account_dialog.hpp"
#include "app/free_app.hpp"
#include "free_core/config_loader.hpp"
#include "i18n/translate.hpp"
#include "page_fixture.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::app {
namespace {

using common::Json;
using test::folders_in;

constexpr const char* add_text = "+ Add Instagram account";

// Holds just three keys and gives both names the same text, as a saved dialog does. A key beyond
// these in the file therefore comes from the dialog or from the test itself.
Json entry(const std::string& name, int max_reels) {
  return Json{{"name", name}, {"instagram_username", name}, {"max_reels", max_reels}};
}

std::filesystem::path collectors_path(const FreeApp& app) { return app.folders.config / "free_collectors.json"; }

// Replaces the whole list on disk but leaves a page that is already shown as it was; the table
// follows at the next show_accounts() or refresh().
void store_accounts(FreeApp& app, const Json& accounts) {
  app.store->save("free_collectors.json", Json{{"collectors", accounts}});
}

// The table's rows: identifier and values.
std::vector<std::pair<std::string, std::vector<std::string>>> table_rows(const FreeApp& app) {
  std::vector<std::pair<std::string, std::vector<std::string>>> rows;
  // In a Tk tree the empty identifier is the invisible root, so its children are the top-level
  // rows in display order.
  for (const tk::Value& id : app.account_tree.call({"children", ""}).items()) {
    std::vector<std::string> values;
    for (const tk::Value& v : app.account_tree.call({"item", id, "-values"}).items()) values.push_back(v.str());
    rows.emplace_back(id.str(), values);
  }
  return rows;
}

bool add_enabled(const FreeApp& app) { return app.add_account_btn.cget("-state") == "normal"; }

// The member order matters: the app needs the folder when it is built, and `tk` refers to the
// interpreter inside the app. Destruction runs backwards, so the app is gone before its folder is
// removed.
struct AccountsPage : ::testing::Test {
  pinemoth::test::TempDir temp;
  FreeApp app{folders_in(temp.path())};
  tk::Interp& tk = app.interp();
};

TEST_F(AccountsPage, BuildsHeadingButtonsAndTableInOrder) {
  app.show_accounts();
  EXPECT_EQ(test::texts_of(app.content, "TButton"),
            (std::vector<std::string>{add_text, "Edit Selected Account", "Delete Selected Account",
                                      "Open Chrome and connect Instagram account"}));
  EXPECT_EQ(app.add_account_btn.cget("-style"), "Primary.TButton");
  EXPECT_EQ(app.account_tree.cget("-show"), "headings");
  EXPECT_EQ(app.account_tree.cget("-height"), "12");
  const std::vector<std::pair<std::string, std::string>> columns = {
      {"username", "Instagram Username"}, {"category", "Category"}, {"browser", "Browser"},
      {"port", "Port"},                   {"max", "Max Reels"}};
  // The loop looks columns up by identifier and would not notice an extra one, so the count is
  // checked first.
  ASSERT_EQ(tk::Value(app.account_tree.cget("-columns")).items().size(), columns.size());
  for (const auto& [id, heading] : columns) {
    EXPECT_EQ(app.account_tree.call({"heading", id, "-text"}).str(), heading);
    EXPECT_EQ(app.account_tree.call({"column", id, "-anchor"}).str(), "center");
  }
  EXPECT_EQ(app.account_tree.call({"column", "username", "-width"}).str(), "240");
  // `pack info` answers with alternating options and values, which Tcl can read as a dictionary.
  for (const tk::Widget& button : test::find_widgets(app.content, "TButton"))
    EXPECT_EQ(tk.eval({"dict", "get", tk.call({"pack", "info", button.path()}), "-side"}), "left");
}

TEST_F(AccountsPage, PersianRowRunsFromTheRightEdge) {
  // Must be set before the page is shown, because the buttons get their side while the page is
  // built. Packed to the right, the first button ends up rightmost.
  app.lang = "fa";
  app.show_accounts();
  for (const tk::Widget& button : test::find_widgets(app.content, "TButton"))
    EXPECT_EQ(tk.eval({"dict", "get", tk.call({"pack", "info", button.path()}), "-side"}), "right");
}

TEST_F(AccountsPage, AddingTheFirstAccountCreatesTheFileAndDisablesAdding) {
  std::filesystem::remove(collectors_path(app));  // the seeded default
  app.show_accounts();
  EXPECT_TRUE(table_rows(app).empty());
  EXPECT_TRUE(add_enabled(app));
  // Showing the page without a file must not write one; only a save does.
  EXPECT_FALSE(std::filesystem::exists(collectors_path(app)));

  // Registered before the button is invoked, because invoke returns only after the dialog has
  // closed. The blanks and the @ test the cleaning: "  @new.account " is stored as "new.account"
  // and " 7 " as the number 7.
  test::on_next_toplevel(tk, ".", [](const tk::Widget& dialog) {
    test::type_account(dialog, "  @new.account ", " 7 ");
    test::button_with_text(dialog, "Save").call({"invoke"});
  });
  app.add_account_btn.call({"invoke"});

  // Parses the file itself rather than asking the store, so the check covers what reached the
  // disk.
  const Json stored = common::Json::parse(pinemoth::test::read_file(collectors_path(app)));
  ASSERT_EQ(stored.at("collectors").size(), 1u);
  const Json& saved = stored["collectors"][0];
  EXPECT_EQ(saved.at("name"), "new.account");
  EXPECT_EQ(saved.at("instagram_username"), "new.account");
  EXPECT_EQ(saved.at("max_reels"), 7);
  const auto rows = table_rows(app);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].first, "0");
  // Only the name and the limit were typed; category, browser and port are filled in for the row.
  EXPECT_EQ(rows[0].second, (std::vector<std::string>{"new.account", "Free", "Free Chrome", "9522", "7"}));
  EXPECT_FALSE(add_enabled(app));

  // With an entry the add command opens nothing.
  app.add_account_btn.configure({"-state", "normal"});
  // The button was just forced back to normal, so finding it disabled afterwards shows that
  // add_account() did it. No handler is registered here, so a dialog would leave the call waiting.
  app.accounts_page().add_account();
  EXPECT_FALSE(add_enabled(app));

  app.account_tree.call({"selection", "set", "0"});
  app.accounts_page().remove_selected();
  // Deleting the last account keeps the file with an empty list, which is enough to allow adding
  // again.
  const Json emptied = Json{{"collectors", Json::array()}};
  EXPECT_EQ(common::Json::parse(pinemoth::test::read_file(collectors_path(app))), emptied);
  EXPECT_TRUE(table_rows(app).empty());
  EXPECT_TRUE(add_enabled(app));
}

TEST_F(AccountsPage, SeveralEntriesAreListedAndEditingAndDeletingUseTheFirstSelectedRow) {
  store_accounts(app, Json::array({entry("zero", 1), entry("one", 2), entry("two", 3)}));
  app.show_accounts();
  const auto rows = table_rows(app);
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Row identifiers are positions in the stored list, counted from 0, which is how a selected
    // row leads back to its entry.
    EXPECT_EQ(rows[i].first, std::to_string(i));
    // The stored entries carry no port, so the shown one is the default.
    EXPECT_EQ(rows[i].second.at(3), "9522");
  }
  EXPECT_EQ(rows[2].second.at(0), "two");
  EXPECT_FALSE(add_enabled(app));

  // The table keeps its own order in the selection: row 2 comes after row 1 either way.
  app.account_tree.call({"selection", "set", tk::Value::list({"2", "1"})});
  std::string first_field;
  test::on_next_toplevel(tk, ".", [&first_field](const tk::Widget& dialog) {
    // Reads the variable behind the first field before anything is typed, which tells which entry
    // the dialog was opened for. With rows 1 and 2 selected that is "one".
    first_field = dialog.interp().get_var(test::find_widgets(dialog, "TEntry").at(0).cget("-textvariable"));
    test::type_account(dialog, "renamed", "9");
    test::button_with_text(dialog, "Save").call({"invoke"});
  });
  app.accounts_page().edit_selected();
  EXPECT_EQ(first_field, "one");
  Json stored = Json::parse(pinemoth::test::read_file(collectors_path(app)))["collectors"];
  EXPECT_EQ(stored[0]["instagram_username"], "zero");
  EXPECT_EQ(stored[1]["instagram_username"], "renamed");
  EXPECT_EQ(stored[2]["instagram_username"], "two");

  // The selection comes back as 0, 2, so "zero" is deleted although row 2 was named first.
  // "renamed" moves up to index 0 and "two" stays.
  app.account_tree.call({"selection", "set", tk::Value::list({"2", "0"})});
  app.accounts_page().remove_selected();
  stored = Json::parse(pinemoth::test::read_file(collectors_path(app)))["collectors"];
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0]["instagram_username"], "renamed");
  EXPECT_EQ(table_rows(app).size(), 2u);
}

TEST_F(AccountsPage, EditingReplacesTheWholeEntry) {
  Json old = entry("old", 5);
  // A key the dialog knows nothing about, used to see whether an edit merges into the old entry or
  // replaces it.
  old["category"] = "news";
  store_accounts(app, Json::array({old}));
  app.show_accounts();
  app.account_tree.call({"selection", "set", "0"});
  // Saves without typing, so the name and the limit of 5 in the result can come only from the
  // prefilled fields.
  test::on_next_toplevel(tk, ".", [](const tk::Widget& dialog) { test::button_with_text(dialog, "Save").call({"invoke"}); });
  app.accounts_page().edit_selected();
  const Json saved = Json::parse(pinemoth::test::read_file(collectors_path(app)))["collectors"][0];
  EXPECT_FALSE(saved.contains("category"));
  EXPECT_EQ(saved.at("instagram_username"), "old");
  EXPECT_EQ(saved.at("max_reels"), 5);
  // The limit is written twice, at the top level and under the reels_feed method, and both must
  // agree.
  EXPECT_EQ(saved.at("collection_methods").at("reels_feed").at("max_reels"), 5);
}

TEST_F(AccountsPage, NothingSelectedMeansEditAndDeleteDoNothing) {
  store_accounts(app, Json::array({entry("kept", 4)}));
  app.show_accounts();
  // Compared as raw text, so a rewrite that changed only the layout would be noticed too.
  const std::string before = pinemoth::test::read_file(collectors_path(app));
  app.accounts_page().edit_selected();  // would wait for a dialog that nothing answers
  app.accounts_page().remove_selected();
  EXPECT_EQ(pinemoth::test::read_file(collectors_path(app)), before);
  EXPECT_TRUE(test::find_widgets(tk::Widget::root(tk), "Toplevel").empty());
}

TEST_F(AccountsPage, CancelOrCloseBoxSavesNothingAndLeavesTheTableAsItWas) {
  store_accounts(app, Json::array({entry("shown", 4)}));
  app.show_accounts();
  // Changed behind the page: a refresh would show it.
  store_accounts(app, Json::array({entry("behind", 8)}));
  const std::string before = pinemoth::test::read_file(collectors_path(app));

  // Both ways type new values first, so an unchanged file shows that they were dropped and not
  // merely that nothing was entered.
  const std::function<void(const tk::Widget&)> ways[] = {
      [](const tk::Widget& dialog) {
        test::type_account(dialog, "typed", "3");
        test::button_with_text(dialog, "Cancel").call({"invoke"});
      },
      [](const tk::Widget& dialog) {
        test::type_account(dialog, "typed", "3");
        dialog.destroy();  // what the close box does
      },
  };
  for (const auto& way : ways) {
    app.account_tree.call({"selection", "set", "0"});
    const auto answered = test::on_next_toplevel(tk, ".", way);
    app.accounts_page().edit_selected();
    // Proves that the dialog opened and was answered; without it, an edit that did nothing would
    // pass the checks below.
    EXPECT_TRUE(*answered);
    EXPECT_EQ(pinemoth::test::read_file(collectors_path(app)), before);
    EXPECT_EQ(table_rows(app).at(0).second.at(0), "shown");
  }

  std::filesystem::remove(collectors_path(app));
  // Brings the page in line with the removed file; while an entry exists, add_account() opens no
  // dialog.
  app.accounts_page().refresh();
  for (const auto& way : ways) {
    test::on_next_toplevel(tk, ".", way);
    app.accounts_page().add_account();
    EXPECT_FALSE(std::filesystem::exists(collectors_path(app)));
  }
}

// The dialog on its own: what a save makes of the typed fields.
struct AccountDialogSave : AccountsPage {
  // The warning's message, or "" when the dialog saved.
  std::string save(AccountDialog& dialog, const std::string& username, const std::string& limit) {
    dialog.username.set(username);
    dialog.limit.set(limit);
    std::string message;
    // The warning is a child of the dialog, so the handler watches the dialog's path and not the
    // main window. A successful save raises no warning, and the message stays empty.
    test::on_next_toplevel(tk, dialog.path(), [&message](const tk::Widget& warning) {
      test::read_and_dismiss(warning, message);
    });
    dialog._save();
    return message;
  }
};

TEST_F(AccountDialogSave, InvalidFieldsWarnAndKeepTheDialogOpen) {
  const std::string username_warning = "Invalid Instagram username. Use 1–30 letters, numbers, periods or underscores.";
  const std::string limit_warning = "Maximum Reels must be between 1 and 50.";
  struct Case {
    std::string username, limit, warning;
  };
  // The limits are tried one step outside: 31 letters, 0 and 51. "5.0" and "5x" show that the
  // whole text must be an integer, not just its start.
  const Case cases[] = {
      {"two..dots", "5", username_warning},
      {".leading", "5", username_warning},
      {"trailing.", "5", username_warning},
      {"with-hyphen", "5", username_warning},
      {"with space", "5", username_warning},
      {"نام", "5", username_warning},
      {"", "5", username_warning},
      {std::string(31, 'a'), "5", username_warning},
      {"bad name", "zero", username_warning},  // both wrong: the name is tested first
      {"fine", "", limit_warning},
      {"fine", "0", limit_warning},
      {"fine", "51", limit_warning},
      {"fine", "5.0", limit_warning},
      {"fine", "5x", limit_warning},
  };
  // One dialog serves all the cases, so a refused save that closed it would break the next case.
  AccountDialog dialog(app);
  for (const Case& c : cases) {
    EXPECT_EQ(save(dialog, c.username, c.limit), c.warning) << c.username << " / " << c.limit;
    EXPECT_TRUE(dialog.exists());
    EXPECT_TRUE(dialog.result.is_null());
    // The field keeps the text as typed, so the user can correct it.
    EXPECT_EQ(dialog.username.get(), c.username);
  }
  // No save succeeded, so the dialog is still open and has to be closed here.
  dialog.destroy();
}

TEST_F(AccountDialogSave, ValidFieldsGiveTheCleanedRecordAndCloseTheDialog) {
  struct Case {
    std::string username, limit, stored_name;
    int stored_limit;
  };
  // Covers the ends of both ranges, 30 letters and limits 1 and 50. Persian digits count as
  // digits: "۱۲" is stored as the number 12.
  const Case cases[] = {
      {std::string(30, 'a'), "1", std::string(30, 'a'), 1},
      {"@user_1.x", "50", "user_1.x", 50},
      {"  spaced  ", " 7 ", "spaced", 7},
      {"persian_digits", "۱۲", "persian_digits", 12},
  };
  for (const Case& c : cases) {
    // A successful save destroys the dialog, so each case needs a new one.
    AccountDialog dialog(app);
    EXPECT_EQ(save(dialog, c.username, c.limit), "") << c.username;
    EXPECT_FALSE(dialog.exists());
    EXPECT_EQ(dialog.result.at("name"), c.stored_name);
    EXPECT_EQ(dialog.result.at("instagram_username"), c.stored_name);
    EXPECT_EQ(dialog.result.at("max_reels"), c.stored_limit);
  }
}

TEST_F(AccountDialogSave, ReturnWithTheFocusOnCancelSaves) {
  AccountDialog dialog(app);
  dialog.username.set("by_return");
  dialog.limit.set("3");
  // Lets Tk handle its pending events first, so the dialog is on screen before the focus moves to
  // one of its buttons.
  tk.update();
  const tk::Widget cancel = test::button_with_text(dialog, "Cancel");
  test::give_focus(cancel);
  // The key goes to the Cancel button itself, yet Return must act for the whole dialog and save.
  tk.call({"event", "generate", cancel.path(), "<KeyPress-Return>"});
  tk.update();
  EXPECT_FALSE(dialog.exists());
  EXPECT_EQ(dialog.result.at("instagram_username"), "by_return");
}

TEST_F(AccountDialogSave, DialogIsAModalTransientWithATitleForTheWindowSystem) {
  app.lang = "fa";
  AccountDialog dialog(app, entry("stored", 11));
  EXPECT_EQ(dialog.username.get(), "stored");
  EXPECT_EQ(dialog.limit.get(), "11");
  EXPECT_EQ(tk.eval({"wm", "transient", dialog.path()}), ".");
  // The grab sends the application's input to the dialog, so the main window cannot be used while
  // it is open.
  EXPECT_EQ(tk.eval({"grab", "current"}), dialog.path());
  // Tk reports width and height separately; "0 0" means neither can be changed.
  EXPECT_EQ(tk.eval({"wm", "resizable", dialog.path()}), "0 0");
  // The Persian title goes out in reading order, not prepared for display.
  EXPECT_EQ(tk.eval({"wm", "title", dialog.path()}),
            i18n::translate("Instagram Account", "fa", i18n::ApplyBidi::no));
  dialog.destroy();
}

}  // namespace
}  // namespace pinemoth::app
